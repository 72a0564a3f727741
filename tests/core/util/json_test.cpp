#include "core/util/json.h"
#include "core/util/json_buffers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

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
        EXPECT_EQ(FlexDouble::fromJson(JsonDocument(c.value)).value, c.expected);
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
            FlexDouble::fromJson(JsonDocument(c.value));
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
    const JsonDocument document(Json{{"text", "hi"}, {"numText", "0.5"}, {"half", 0.5},   {"whole", 7.0},
                                     {"int", 3},     {"flag", true},      {"null", nullptr}, {"huge", 18446744073709551615ull}});
    const JsonView o = document;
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
    EXPECT_THROW(json::require(json::parse("[]"), "a"), DecodeError);
    EXPECT_THROW(json::requireFlexDouble(json::parse("\"text\""), "a"), DecodeError);
    EXPECT_EQ(json::optionalString(json::parse("[]"), "a"), std::nullopt);
}

TEST(JsonFields, StoredDatesAreWholeSecondText) {
    const JsonDocument o(Json{{"at", "2026-12-03T18:30:00Z"}, {"fraction", "2026-12-03T18:30:00.5Z"}, {"number", 0}});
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

Outcome outcomeFromJson(JsonView value) {
    return {json::requireString(value, "name"), json::requireFlexDouble(value, "price")};
}

TEST(JsonDecodeError, NamesTheNestedPath) {
    const JsonDocument market = json::parse(R"({"outcomes": [{"name": "Yes", "price": "0.4"},
                                                            {"name": "No", "price": "n/a"}]})");
    try {
        json::requireList(market, "outcomes", outcomeFromJson);
        FAIL() << "decoded";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.path(), "outcomes[1].price");
        EXPECT_EQ(error.detail(), "Expected number or numeric string");
        EXPECT_STREQ(error.what(), "Expected number or numeric string at outcomes[1].price");
    }

    const JsonDocument wrapped(Json{{"market", market.root().toJson()}});
    try {
        json::nested(wrapped, "market", [](JsonView m) { return json::requireList(m, "outcomes", outcomeFromJson); });
        FAIL() << "decoded";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.path(), "market.outcomes[1].price");
    }

    try {
        json::list(json::parse(R"([1.0, "x"])"), [](JsonView v) { return FlexDouble::fromJson(v).value; });
        FAIL() << "decoded";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.path(), "[1]");
    }

    EXPECT_EQ(outcome([&] { return json::requireList(json::parse(R"({"outcomes": 3})"), "outcomes", outcomeFromJson).size(); }),
              "error: Expected array at outcomes");
}

TEST(JsonLists, GoodListsDecodeAndLossyListsSkipBadItems) {
    const JsonDocument items = json::parse(R"([{"name": "A", "price": 0.1}, {"name": "B"}, {"name": "C", "price": "0.3"}])");
    const auto lossy = json::lossyList(items, outcomeFromJson);
    ASSERT_EQ(lossy.size(), 2u);
    EXPECT_EQ(lossy[0].name, "A");
    EXPECT_EQ(lossy[1].price, 0.3);
    EXPECT_TRUE(json::lossyList(json::parse(R"("not a list")"), outcomeFromJson).empty());
    EXPECT_THROW(json::list(json::parse(R"("not a list")"), outcomeFromJson), DecodeError);
    const auto good = json::list(json::parse(R"([{"name": "A", "price": 0.1}, {"name": "C", "price": "0.3"}])"),
                                 outcomeFromJson);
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
    EXPECT_EQ(json::parse(R"({"a": [1, 2.5]})").root().toJson(), Json::parse(R"({"a": [1, 2.5]})"));
}

// Where the reader's parser differs from a general one, each case is decided here.
TEST(JsonParse, EdgesOfTheFormatAreDecided) {
    // A number the fast parser refuses comes before the depth it would have refused.
    const std::string beyond64Bits = "[18446744073709551616,";
    const std::string deeplyNested = std::string(100000, '[') + std::string(100000, ']') + "]";
    std::string deepObjects = beyond64Bits;
    for (int i = 0; i < 1024; ++i) deepObjects += "{\"a\":";
    deepObjects += "1" + std::string(1024, '}') + "]";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;  // the value read back as text, or "error: <detail>"
    };
    const Case cases[] = {
        {"a number beyond a double's range", "[1e400]", "error: Not valid JSON"},
        {"an integer beyond 64 bits reads as a double", "[18446744073709551616]", "[1.8446744073709552e+19]"},
        {"a negative integer beyond 64 bits", "-9223372036854775809", "-9.223372036854776e+18"},
        {"the largest unsigned integer", "18446744073709551615", "18446744073709551615"},
        {"the smallest signed integer", "-9223372036854775808", "-9223372036854775808"},
        {"nested 100,000 deep", std::string(100000, '[') + std::string(100000, ']'),
         "error: Not valid JSON: nested more than 1024 levels deep"},
        {"nested 1,000 deep", std::string(1000, '[') + std::string(1000, ']'),
         std::string(1000, '[') + std::string(1000, ']')},
        {"nested 1,024 deep", std::string(1024, '[') + std::string(1024, ']'),
         std::string(1024, '[') + std::string(1024, ']')},
        {"nested 1,025 deep", std::string(1025, '[') + std::string(1025, ']'),
         "error: Not valid JSON: nested more than 1024 levels deep"},
        {"an integer beyond 64 bits, then nested 100,000 deep", beyond64Bits + deeplyNested,
         "error: Not valid JSON: nested more than 1024 levels deep"},
        {"an integer beyond 64 bits, then nested 1,024 deep",
         "[18446744073709551616," + std::string(1023, '[') + std::string(1024, ']'),
         "[1.8446744073709552e+19," + std::string(1023, '[') + std::string(1024, ']')},
        {"an integer beyond 64 bits, then 1,025 levels inside a string",
         "[18446744073709551616,\"" + std::string(1025, '[') + "\\\"\"]",
         "[1.8446744073709552e+19,\"" + std::string(1025, '[') + "\\\"\"]"},
        {"an integer beyond 64 bits, then 1,025 levels of objects", deepObjects,
         "error: Not valid JSON: nested more than 1024 levels deep"},
        {"text that is not UTF-8", "[\"caf\xe9\"]", "error: Not valid JSON: the text is not UTF-8"},
        {"an escaped NUL stays in the text", R"(["a\u0000b"])", R"(["a\u0000b"])"},
        {"trailing content", "[1] [2]", "error: Not valid JSON"},
        {"empty text", "", "error: Not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string got;
        try {
            got = json::parse(c.text).root().toJson().dump();
        } catch (const DecodeError& error) {
            got = "error: " + error.detail();
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(JsonParse, ReadsOnlyTheBytesItIsGiven) {
    // A view into a larger buffer, with no padding after it and more JSON right behind it.
    const std::string buffer = R"({"a": 1}{"b": 2})";
    const std::string_view first(buffer.data(), 8);
    EXPECT_EQ(json::parse(first).root().toJson(), Json::parse(R"({"a": 1})"));
    EXPECT_THROW(json::parse(std::string_view(buffer.data(), 7)), DecodeError);
}

TEST(JsonParse, DocumentsStayWholeWhileOthersAreParsed) {
    // Lists sent as JSON text are parsed while the reply that holds them is still being read.
    const JsonDocument outer = json::parse(R"({"outcomes": "[\"Yes\", \"No\"]", "title": "outer"})");
    std::vector<std::string> names;
    {
        const JsonDocument inner = json::parse(*json::lenientString(outer, "outcomes"));
        for (const JsonView name : inner.root().elements()) names.emplace_back(name.string());
        const JsonDocument another = json::parse(R"({"title": "another"})");
        EXPECT_EQ(json::requireString(another, "title"), "another");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(json::requireString(outer, "title"), "outer");
    EXPECT_FALSE(json::tryParse("{").has_value());
}

TEST(JsonParse, ReleasingTheThreadsBuffersKeepsHeldDocumentsAndLaterParsesWork) {
    std::string large = "[";
    for (int i = 0; i < 20000; ++i) large += (i ? ",{\"n\":" : "{\"n\":") + std::to_string(i) + "}";
    large += "]";
    const auto sum = [](const JsonDocument& document) {
        std::int64_t total = 0;
        for (const JsonView element : document.root().elements()) total += json::requireInteger(element, "n");
        return total;
    };
    const std::int64_t expected = std::int64_t(19999) * 20000 / 2;
    const JsonDocument held = json::parse(large);
    { const JsonDocument pooled = json::parse(large); }  // goes back to the thread's pool
    json::releaseThreadBuffers();
    EXPECT_EQ(sum(held), expected);
    EXPECT_EQ(sum(json::parse(large)), expected);
    json::releaseThreadBuffers();
    EXPECT_FALSE(json::tryParse("{").has_value());
    EXPECT_EQ(json::requireString(json::parse(R"({"title": "after"})"), "title"), "after");
}

TEST(JsonParse, DeepTextIsRefusedOnAWorkerThread) {
    // Worker threads run with the same stack as the main one, and replies are parsed on them.
    const std::string text = "[18446744073709551616," + std::string(100000, '[') + std::string(100000, ']') + "]";
    std::string detail;
    std::thread worker([&] {
        try {
            json::parse(text);
        } catch (const DecodeError& error) {
            detail = error.detail();
        }
    });
    worker.join();
    EXPECT_EQ(detail, "Not valid JSON: nested more than 1024 levels deep");
}

TEST(JsonParse, ThreadsParseAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string text = R"({"n": )" + std::to_string(t * 1000 + i) + "}";
                if (json::requireInteger(json::parse(text), "n") == t * 1000 + i) ++right;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(right.load(), 1600);
}

// An object of `count` members "k0".."k<count-1>" whose values are `base` plus their number.
std::string objectOf(int count, int base) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + ("\"k" + std::to_string(i) + "\": ") + std::to_string(base + i);
    return text + "}";
}

TEST(JsonView, MembersOfLargeAndSmallObjectsAreFoundAfterDocumentsAreReused) {
    for (const int count : {3, 15, 16, 120}) {
        SCOPED_TRACE(count);
        for (int round = 0; round < 3; ++round) {
            // Each round's document takes the storage the previous one gave back, objects at the
            // same places: what a round reads must be its own values.
            const JsonDocument document = json::parse(objectOf(count, round * 1000));
            for (const int i : {0, count / 2, count - 1}) {
                EXPECT_EQ(json::requireInteger(document, "k" + std::to_string(i)), round * 1000 + i);
            }
            EXPECT_FALSE(document.root().member("k" + std::to_string(count)).has_value());
            EXPECT_FALSE(document.root().member("").has_value());
        }
    }
}

TEST(JsonView, ARepeatedKeyReadsItsFirstValue) {
    for (const int count : {3, 40}) {
        SCOPED_TRACE(count);
        std::string text = objectOf(count, 0);
        text.back() = ',';
        text += R"("k1": "again"})";
        EXPECT_EQ(json::requireInteger(json::parse(text), "k1"), 1);
    }
}

TEST(JsonView, ObjectsReadInTurnKeepTheirOwnMembers) {
    // More large objects read in turn than the member indexes a thread keeps.
    const JsonDocument document = json::parse("[" + objectOf(20, 0) + "," + objectOf(20, 100) + "," +
                                              objectOf(20, 200) + "," + objectOf(20, 300) + "," + objectOf(20, 400) +
                                              "," + objectOf(20, 500) + "]");
    std::vector<JsonView> objects;
    for (const JsonView object : document.root().elements()) objects.push_back(object);
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t o = 0; o < objects.size(); ++o) {
            EXPECT_EQ(json::requireInteger(objects[o], "k" + std::to_string(pass * 5)), int(o) * 100 + pass * 5);
        }
    }
}

TEST(JsonStringList, ListsOfStringsReadWithOrWithoutEscapes) {
    struct Case {
        const char* text;
        std::optional<std::vector<std::string>> items;
    };
    const Case cases[] = {
        {R"(["Yes", "No"])", std::vector<std::string>{"Yes", "No"}},
        {R"( [ "a" ,"b" ] )", std::vector<std::string>{"a", "b"}},
        {"[]", std::vector<std::string>{}},
        // Past eight strings a plain list is read twice: once to check it, once to hand them out.
        {R"(["1","2","3","4","5","6","7","8"])", std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}},
        {R"(["1","2","3","4","5","6","7","8","9"])", std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {R"(["1","2","3","4","5","6","7","8","\u0039"])",
         std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {R"(["1","2","3","4","5","6","7","8","9",])", std::nullopt},
        {R"(["caf\u00e9", "a\"b"])", std::vector<std::string>{"café", "a\"b"}},
        {R"(["é"])", std::vector<std::string>{"é"}},
        {R"(["\ud83d\ude00"])", std::vector<std::string>{"\U0001F600"}},
        // Escapes that stand for no character, and bytes that are not UTF-8, give no list.
        {R"(["a", "\udc00"])", std::nullopt},
        {R"(["\ud800"])", std::nullopt},
        {"[\"a\xff\"]", std::nullopt},
        {R"(["a", 1])", std::nullopt},
        {R"(["a",])", std::nullopt},
        {R"(["a"] x)", std::nullopt},
        {R"(["a")", std::nullopt},
        {R"({"a": 1})", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json::stringList(c.text), c.items);
    }
}

TEST(JsonView, WalksArraysAndObjectsInDocumentOrder) {
    const JsonDocument document = json::parse(R"({"z": [3, "x", null, true], "a": {"k": 1.5}, "n": null})");
    const JsonView root = document;
    EXPECT_EQ(root.size(), 3u);
    std::vector<std::string> keys;
    for (const auto& member : root.members()) keys.emplace_back(member.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "n"}));
    const JsonView list = *root.member("z");
    std::vector<JsonView::Type> types;
    for (const JsonView element : list.elements()) types.push_back(element.type());
    EXPECT_EQ(types, (std::vector<JsonView::Type>{JsonView::Type::number, JsonView::Type::string, JsonView::Type::null,
                                                  JsonView::Type::boolean}));
    EXPECT_TRUE(root.member("n")->isNull());
    EXPECT_FALSE(json::find(root, "n").has_value());
    EXPECT_FALSE(root.member("missing").has_value());
    EXPECT_TRUE(list.members().begin() == list.members().end());
    EXPECT_TRUE(json::isArrayOf(json::parse("[]"), JsonView::Type::object));
    EXPECT_FALSE(json::isArrayOf(list, JsonView::Type::number));
    EXPECT_TRUE(JsonView().isNull());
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
    EXPECT_TRUE(json::allFinite(Json::parse(R"({"a": [1, 2.5, {"b": -3e10}], "c": "inf", "d": null})")));
    EXPECT_FALSE(json::allFinite(Json(nan)));
    EXPECT_FALSE(json::allFinite(Json{{"a", Json::array({1.0, Json{{"b", inf}}})}}));
    EXPECT_FALSE(json::allFinite(Json::array({0.5, -inf})));
}

}  // namespace
}  // namespace ondrika
