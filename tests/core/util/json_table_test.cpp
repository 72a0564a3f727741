#include "core/util/json_table.h"

#include <gtest/gtest.h>

#include "core/util/dates.h"

namespace ondrika {
namespace {

enum class Colour { red, green };

const char* colourWord(Colour colour) { return colour == Colour::red ? "red" : "green"; }

std::optional<Colour> colourFromWord(std::string_view word) {
    if (word == "red") return Colour::red;
    if (word == "green") return Colour::green;
    return std::nullopt;
}

struct Leaf {
    std::string name;
    double weight = 0;
    friend bool operator==(const Leaf&, const Leaf&) = default;
};

const auto kLeafFields = json::fields(json::field("name", &Leaf::name), json::field("weight", &Leaf::weight));

Json leafJson(const Leaf& leaf) { return json::write(leaf, kLeafFields); }
Leaf leafFromJson(JsonView object) { return json::read<Leaf>(object, kLeafFields); }

// One member of every form a table knows.
struct Sample {
    std::string title;
    double price = 0;
    std::int64_t count = 0;
    bool open = false;
    TimePoint when;
    std::optional<std::string> note;
    std::optional<double> bid;
    std::optional<int> rank;
    std::optional<TimePoint> closes;
    bool hidden = false;
    Colour colour = Colour::red;
    std::optional<Colour> accent;
    std::vector<Leaf> leaves;
    std::optional<Leaf> top;
    friend bool operator==(const Sample&, const Sample&) = default;
};

const auto kColour = json::word(colourWord, colourFromWord, "Unknown colour ");
const auto kLeaf = json::nestedRecord<Leaf>(leafJson, leafFromJson);

const auto kSampleFields = json::fields(
    json::field("title", &Sample::title), json::field("price", &Sample::price), json::field("count", &Sample::count),
    json::field("open", &Sample::open), json::field("when", &Sample::when), json::field("note", &Sample::note),
    json::field("bid", &Sample::bid), json::field("rank", &Sample::rank), json::field("closes", &Sample::closes),
    json::field("hidden", &Sample::hidden, json::Flag{}), json::field("colour", &Sample::colour, kColour),
    json::field("accent", &Sample::accent, kColour), json::field("leaves", &Sample::leaves, kLeaf),
    json::field("top", &Sample::top, kLeaf));

Sample fullSample() {
    Sample sample;
    sample.title = "Rain in Ohio";
    sample.price = 0.62;
    sample.count = 3;
    sample.open = true;
    sample.when = *DateParsing::parse("2026-03-01T12:00:00Z");
    sample.note = "wet";
    sample.bid = 0.6;
    sample.rank = 2;
    sample.closes = *DateParsing::parse("2026-04-01T00:00:00Z");
    sample.hidden = true;
    sample.colour = Colour::green;
    sample.accent = Colour::red;
    sample.leaves = {{"a", 1}, {"b", 2.5}};
    sample.top = Leaf{"t", 0};
    return sample;
}

Json fullSampleJson() {
    return Json::parse(R"({
        "title": "Rain in Ohio", "price": 0.62, "count": 3, "open": true, "when": "2026-03-01T12:00:00Z",
        "note": "wet", "bid": 0.6, "rank": 2, "closes": "2026-04-01T00:00:00Z", "hidden": true,
        "colour": "green", "accent": "red", "leaves": [{"name": "a", "weight": 1}, {"name": "b", "weight": 2.5}],
        "top": {"name": "t", "weight": 0}})");
}

TEST(JsonTable, TheWriterAndTheReaderAreMadeFromOneTable) {
    const Sample sample = fullSample();
    EXPECT_EQ(json::write(sample, kSampleFields), fullSampleJson());
    EXPECT_EQ(json::read<Sample>(JsonDocument(fullSampleJson()), kSampleFields), sample);
}

TEST(JsonTable, AbsentOptionalsAndAFalseFlagAreLeftOutAndReadBackAsBefore) {
    Sample sample = fullSample();
    sample.note.reset();
    sample.bid.reset();
    sample.rank.reset();
    sample.closes.reset();
    sample.hidden = false;
    sample.accent.reset();
    sample.top.reset();
    const Json written = json::write(sample, kSampleFields);
    for (const char* key : {"note", "bid", "rank", "closes", "hidden", "accent", "top"}) {
        EXPECT_FALSE(written.contains(key)) << key;
    }
    EXPECT_EQ(json::read<Sample>(JsonDocument(written), kSampleFields), sample);

    // Null stands for absent as well.
    Json nulls = written;
    for (const char* key : {"note", "bid", "rank", "closes", "hidden", "accent", "top"}) nulls[key] = nullptr;
    EXPECT_EQ(json::read<Sample>(JsonDocument(nulls), kSampleFields), sample);
}

TEST(JsonTable, AFaultyDocumentNamesTheFirstFaultyKeyInTableOrder) {
    struct Case {
        const char* name;
        const char* key;
        Json value;  // null: the key is taken out
        const char* path;
        const char* detail;
    };
    const Case cases[] = {
        {"missing required text", "title", nullptr, "title", ""},
        {"text where a number belongs", "price", "cheap", "price", ""},
        {"fraction where a whole number belongs", "count", 1.5, "count", ""},
        {"bad date", "when", "yesterday", "when", ""},
        {"optional of the wrong type", "note", 7, "note", ""},
        {"unknown word", "colour", "blue", "colour", "Unknown colour blue"},
        {"unknown optional word", "accent", "blue", "accent", "Unknown colour blue"},
        {"bad element of a list", "leaves", Json::parse(R"([{"name": "a", "weight": 1}, {"name": "b"}])"),
         "leaves[1].weight", ""},
        {"bad optional record", "top", Json::parse(R"({"name": 3, "weight": 1})"), "top.name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json document = fullSampleJson();
        if (c.value.is_null()) document.erase(c.key);
        else document[c.key] = c.value;
        // A later fault must not be the one reported.
        document["top"] = c.key == std::string("top") ? document["top"] : Json("not a record");
        try {
            (void)json::read<Sample>(JsonDocument(document), kSampleFields);
            ADD_FAILURE() << "read";
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.path(), c.path);
            if (*c.detail) {
                EXPECT_EQ(error.detail(), c.detail);
            }
        }
    }
}

TEST(JsonTable, ANumberThatIsNotFiniteIsNotWritten) {
    Sample sample = fullSample();
    sample.bid = std::numeric_limits<double>::infinity();
    EXPECT_THROW((void)json::write(sample, kSampleFields), EncodeError);
}

enum class Size { small, large };

const char* rawValue(Size size) { return size == Size::small ? "small" : "large"; }

constexpr Size kAllSizes[] = {Size::small, Size::large};

// A record of the forms that check their text: a word among listed cases and a UUID.
struct Ticket {
    std::string id;
    Size size = Size::small;
    std::optional<Size> upgrade;
    friend bool operator==(const Ticket&, const Ticket&) = default;
};

const auto kSizeWord = json::caseWord<kAllSizes>();

const auto kTicketFields =
    json::fields(json::field("id", &Ticket::id, json::UUIDText{}), json::field("size", &Ticket::size, kSizeWord),
                 json::field("upgrade", &Ticket::upgrade, kSizeWord));

const auto kTicketWithOwnSentenceFields = json::fields(json::field("id", &Ticket::id, json::UUIDText{"Not a ticket"}));

TEST(JsonTable, ListedWordsAndUUIDsAreWrittenAsTheyAreAndReadBackChecked) {
    const Ticket ticket{"0C9A5E1B-2f3d-4a7b-8c6e-1d2f3a4b5c6d", Size::large, Size::small};
    const Json written = json::write(ticket, kTicketFields);
    EXPECT_EQ(written, Json::parse(R"({"id": "0C9A5E1B-2f3d-4a7b-8c6e-1d2f3a4b5c6d", "size": "large",
                                       "upgrade": "small"})"));
    EXPECT_EQ(json::read<Ticket>(JsonDocument(written), kTicketFields), ticket);

    Json plain = written;
    plain.erase("upgrade");
    EXPECT_EQ(json::read<Ticket>(JsonDocument(plain), kTicketFields).upgrade, std::nullopt);
    plain["upgrade"] = nullptr;
    EXPECT_EQ(json::read<Ticket>(JsonDocument(plain), kTicketFields).upgrade, std::nullopt);

    struct Case {
        const char* key;
        Json value;
        const char* detail;
    };
    const Case cases[] = {
        {"id", "0c9a5e1b-2f3d-4a7b-8c6e-1d2f3a4b5c6", "Expected UUID"},
        {"id", 7, "Expected string"},
        {"size", "Large", "Unknown value Large"},
        {"size", 1, "Expected string"},
        {"upgrade", "huge", "Unknown value huge"},
        {"upgrade", false, "Expected string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        Json document = written;
        document[c.key] = c.value;
        try {
            (void)json::read<Ticket>(JsonDocument(document), kTicketFields);
            ADD_FAILURE() << "read";
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.path(), c.key);
            EXPECT_EQ(error.detail(), c.detail);
        }
    }

    try {
        (void)json::read<Ticket>(JsonDocument(Json{{"id", "ticket-1"}}), kTicketWithOwnSentenceFields);
        ADD_FAILURE() << "read";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.path(), "id");
        EXPECT_EQ(error.detail(), "Not a ticket");
    }
}

}  // namespace
}  // namespace ondrika
