#include "core/util/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/util/dates.h"

namespace ondrika {
namespace {

TEST(FlexDouble, NumbersMayComeAsTextAndNullReadsAsZero) {
    struct Case {
        const char* name;
        Json value;
        double expected;
    };
    const Case cases[] = {
        {"number", 0.5, 0.5},
        {"numeric text", "0.5", 0.5},
        {"negative text", "-0.5", -0.5},
        {"exponent text", "1e3", 1000},
        {"integer", 42, 42},
        {"explicit plus", "+2", 2},
        {"null", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlexDouble::fromJson(c.value).value, c.expected);
    }
}

TEST(FlexDouble, AnythingElseFails) {
    struct Case {
        const char* name;
        Json value;
    };
    const Case cases[] = {
        {"empty text", ""},        {"letters", "abc"},         {"Boolean", true},
        {"object", Json::object()}, {"list", Json::array({1})}, {"padded number", " 0.5"},
        {"trailing text", "0.5x"},  {"hex", "0x10"},            {"infinity", "inf"},
        {"not a number", "nan"},    {"two points", "1.2.3"},    {"overflow", "1e999"},
        {"two signs", "+-1"},       {"a bare sign", "+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            FlexDouble::fromJson(c.value);
            FAIL() << "read";
        } catch (const DecodeError& error) {
            EXPECT_STREQ(error.what(), "Expected number or numeric string");
        }
    }
}

// What one field reader made of a field: the value as JSON text, "absent", or "error: <detail> at <path>".
template <class Reader>
std::string outcome(Reader read) {
    try {
        const auto result = read();
        if constexpr (requires { result.has_value(); }) {
            return result ? Json(*result).dump() : "absent";
        } else {
            return Json(result).dump();
        }
    } catch (const DecodeError& error) {
        return "error: " + error.detail() + " at " + error.path();
    }
}

TEST(JsonFields, RequiredOptionalAndLenientStrengths) {
    const Json o = {{"text", "hi"}, {"numText", "0.5"}, {"half", 0.5},   {"whole", 7.0},
                    {"int", 3},     {"flag", true},      {"null", nullptr}, {"huge", 18446744073709551615ull}};
    struct Case {
        const char* name;
        std::function<std::string()> read;
        const char* expected;
    };
    const Case cases[] = {
        {"string", [&] { return outcome([&] { return json::requireString(o, "text"); }); }, "\"hi\""},
        {"required string missing", [&] { return outcome([&] { return json::requireString(o, "nope"); }); },
         "error: Missing key at nope"},
        {"required string null", [&] { return outcome([&] { return json::requireString(o, "null"); }); },
         "error: Missing key at null"},
        {"required string of a number", [&] { return outcome([&] { return json::requireString(o, "int"); }); },
         "error: Expected string at int"},
        {"optional string missing", [&] { return outcome([&] { return json::optionalString(o, "nope"); }); },
         "absent"},
        {"optional string null", [&] { return outcome([&] { return json::optionalString(o, "null"); }); }, "absent"},
        {"optional string of a number", [&] { return outcome([&] { return json::optionalString(o, "int"); }); },
         "error: Expected string at int"},
        {"lenient string of a number", [&] { return outcome([&] { return json::lenientString(o, "int"); }); },
         "absent"},
        {"number", [&] { return outcome([&] { return json::requireNumber(o, "half"); }); }, "0.5"},
        {"strict number refuses text", [&] { return outcome([&] { return json::requireNumber(o, "numText"); }); },
         "error: Expected number at numText"},
        {"optional number refuses text", [&] { return outcome([&] { return json::optionalNumber(o, "numText"); }); },
         "error: Expected number at numText"},
        {"lenient number reads text", [&] { return outcome([&] { return json::lenientNumber(o, "numText"); }); },
         "0.5"},
        {"lenient number of a flag", [&] { return outcome([&] { return json::lenientNumber(o, "flag"); }); },
         "absent"},
        {"lenient number of bad text", [&] { return outcome([&] { return json::lenientNumber(o, "text"); }); },
         "absent"},
        {"integer from a whole float", [&] { return outcome([&] { return json::requireInteger(o, "whole"); }); },
         "7"},
        {"integer refuses a fraction", [&] { return outcome([&] { return json::requireInteger(o, "half"); }); },
         "error: Expected integer at half"},
        {"integer refuses what 64 bits cannot hold",
         [&] { return outcome([&] { return json::requireInteger(o, "huge"); }); }, "error: Expected integer at huge"},
        {"lenient integer of too large a number",
         [&] { return outcome([&] { return json::lenientInteger(o, "huge"); }); }, "absent"},
        {"lenient integer of a fraction", [&] { return outcome([&] { return json::lenientInteger(o, "half"); }); },
         "absent"},
        {"optional integer null", [&] { return outcome([&] { return json::optionalInteger(o, "null"); }); },
         "absent"},
        {"bool", [&] { return outcome([&] { return json::requireBool(o, "flag"); }); }, "true"},
        {"bool refuses a number", [&] { return outcome([&] { return json::requireBool(o, "int"); }); },
         "error: Expected boolean at int"},
        {"optional bool refuses a number", [&] { return outcome([&] { return json::optionalBool(o, "int"); }); },
         "error: Expected boolean at int"},
        {"lenient bool of a number", [&] { return outcome([&] { return json::lenientBool(o, "int"); }); }, "absent"},
        {"flex double of text", [&] { return outcome([&] { return json::requireFlexDouble(o, "numText"); }); },
         "0.5"},
        {"required flex double null is zero",
         [&] { return outcome([&] { return json::requireFlexDouble(o, "null"); }); }, "0.0"},
        {"optional flex double null", [&] { return outcome([&] { return json::optionalFlexDouble(o, "null"); }); },
         "absent"},
        {"flex double of bad text", [&] { return outcome([&] { return json::requireFlexDouble(o, "text"); }); },
         "error: Expected number or numeric string at text"},
        {"flex double missing", [&] { return outcome([&] { return json::requireFlexDouble(o, "nope"); }); },
         "error: Missing key at nope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(), c.expected);
    }
}

TEST(JsonFields, ReadingFromSomethingNotAnObjectFails) {
    EXPECT_THROW(json::require(Json::array(), "a"), DecodeError);
    EXPECT_THROW(json::requireFlexDouble("text", "a"), DecodeError);
    EXPECT_EQ(json::optionalString(Json::array(), "a"), std::nullopt);
}

TEST(JsonFields, StoredDatesAreWholeSecondText) {
    const Json o = {{"at", "2026-12-03T18:30:00Z"}, {"fraction", "2026-12-03T18:30:00.5Z"}, {"number", 0}};
    EXPECT_EQ(DateParsing::formatISO8601(json::requireDate(o, "at")), "2026-12-03T18:30:00Z");
    EXPECT_EQ(outcome([&] { return json::requireDate(o, "fraction").time_since_epoch().count(); }),
              "error: Unrecognised date 2026-12-03T18:30:00.5Z at fraction");
    EXPECT_EQ(outcome([&] { return json::requireDate(o, "number").time_since_epoch().count(); }),
              "error: Expected string at number");
    EXPECT_EQ(json::optionalDate(o, "missing"), std::nullopt);

    Json written;
    json::putDate(written, "at", *DateParsing::parse("2026-12-03T18:30:00.750Z"));
    json::putDate(written, "none", std::optional<TimePoint>());
    EXPECT_EQ(written.dump(), R"({"at":"2026-12-03T18:30:00Z"})");
}

struct Outcome {
    std::string name;
    double price = 0;
};

Outcome outcomeFromJson(const Json& value) {
    return {json::requireString(value, "name"), json::requireFlexDouble(value, "price")};
}

TEST(JsonDecodeError, NamesTheNestedPath) {
    const Json market = json::parse(R"({"outcomes": [{"name": "Yes", "price": "0.4"},
                                                    {"name": "No", "price": "n/a"}]})");
    try {
        json::requireList(market, "outcomes", outcomeFromJson);
        FAIL() << "decoded";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.path(), "outcomes[1].price");
        EXPECT_EQ(error.detail(), "Expected number or numeric string");
        EXPECT_STREQ(error.what(), "Expected number or numeric string at outcomes[1].price");
    }

    const Json wrapped = {{"market", market}};
    try {
        json::nested(wrapped, "market", [](const Json& m) { return json::requireList(m, "outcomes", outcomeFromJson); });
        FAIL() << "decoded";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.path(), "market.outcomes[1].price");
    }

    try {
        json::list(Json::array({1.0, "x"}), [](const Json& v) { return FlexDouble::fromJson(v).value; });
        FAIL() << "decoded";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.path(), "[1]");
    }

    EXPECT_EQ(outcome([&] { return json::requireList(Json{{"outcomes", 3}}, "outcomes", outcomeFromJson).size(); }),
              "error: Expected array at outcomes");
}

TEST(JsonLists, GoodListsDecodeAndLossyListsSkipBadItems) {
    const Json items = json::parse(R"([{"name": "A", "price": 0.1}, {"name": "B"}, {"name": "C", "price": "0.3"}])");
    const auto lossy = json::lossyList(items, outcomeFromJson);
    ASSERT_EQ(lossy.size(), 2u);
    EXPECT_EQ(lossy[0].name, "A");
    EXPECT_EQ(lossy[1].price, 0.3);
    EXPECT_TRUE(json::lossyList(Json("not a list"), outcomeFromJson).empty());
    EXPECT_THROW(json::list(Json("not a list"), outcomeFromJson), DecodeError);
    const auto good = json::list(Json::array({items[0], items[2]}), outcomeFromJson);
    EXPECT_EQ(good.size(), 2u);
}

TEST(JsonParse, InvalidTextIsADecodeError) {
    for (const char* text : {"", "{", "{\"a\":}", "[1,]", "nul"}) {
        SCOPED_TRACE(text);
        try {
            json::parse(text);
            FAIL() << "parsed";
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.detail(), "Not valid JSON");
        }
    }
    EXPECT_EQ(json::parse(R"({"a": [1, 2.5]})")["a"][1], 2.5);
}

TEST(JsonWrite, NonFiniteNumbersAreRefused) {
    const double nonFinite[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
    for (const double value : nonFinite) {
        SCOPED_TRACE(value);
        Json object = Json::object();
        try {
            json::put(object, "price", value);
            FAIL() << "written";
        } catch (const EncodeError& error) {
            EXPECT_NE(std::string(error.what()).find("price"), std::string::npos);
        }
        EXPECT_THROW(json::put(object, "price", std::optional<double>(value)), EncodeError);
        EXPECT_THROW(json::putOptional(object, "price", std::optional<double>(value)), EncodeError);
        EXPECT_THROW(json::number(value), EncodeError);
        EXPECT_FALSE(object.contains("price"));
    }
}

TEST(JsonWrite, AbsentOptionalsAreLeftOut) {
    Json object = Json::object();
    json::put(object, "price", 0.25);
    json::put(object, "size", std::optional<double>());
    json::putOptional(object, "name", std::optional<std::string>("Yes"));
    json::putOptional(object, "note", std::optional<std::string>());
    json::putOptional(object, "limit", std::optional<double>(0.5));
    EXPECT_EQ(object.dump(), R"({"limit":0.5,"name":"Yes","price":0.25})");
}

TEST(JsonWrite, AllFiniteLooksThroughTheWholeTree) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(json::allFinite(json::parse(R"({"a": [1, 2.5, {"b": -3e10}], "c": "inf", "d": null})")));
    EXPECT_FALSE(json::allFinite(Json(nan)));
    EXPECT_FALSE(json::allFinite(Json{{"a", Json::array({1.0, Json{{"b", inf}}})}}));
    EXPECT_FALSE(json::allFinite(Json::array({0.5, -inf})));
}

}  // namespace
}  // namespace ondrika
