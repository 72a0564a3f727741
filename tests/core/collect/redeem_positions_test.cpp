#include "core/collect/redeem_positions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/networking/http_client.h"
#include "support/decode_failure.h"
#include "support/fake_polymarket.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::errorOf;
using testing::FakePolymarket;
using testing::FakeReply;
using testing::hexBytes;
using testing::negRiskCondition;
using testing::noToken;
using testing::position;
using testing::positionJson;
using testing::standardCondition;
using testing::v2Condition;
using testing::yesToken;

const std::string wallet = "0x6d8c4e9aDF5748Af82Dabe2C6225207770d6B4fa";

Json element(Json changes) {
    Json base = positionJson(wallet, standardCondition, yesToken, 0, 12.5, 1);
    for (auto& [key, value] : changes.items()) {
        if (value.is_null()) base.erase(key);
        else base[key] = value;
    }
    return base;
}

std::string page(const Json& elements) { return Json{{"data", elements}}.dump(); }

// ---- reading one page ----

TEST(RedeemParse, AcceptsRedeemableElementsAndSkipsTheRest) {
    struct Case {
        const char* name;
        Json changes;  // null removes a member
        bool accepted;
    };
    const Case cases[] = {
        {"the flag alone", {{"status", nullptr}}, true},
        {"the status alone", {{"redeemable", nullptr}}, true},
        {"a false flag with the status", {{"redeemable", false}}, true},
        {"the status in lower case and no flag", {{"redeemable", nullptr}, {"status", "redeemable"}}, false},
        {"neither", {{"redeemable", false}, {"status", "OPEN"}}, false},
        {"the flag as text", {{"redeemable", "true"}, {"status", nullptr}}, false},
        {"no condition id", {{"condition_id", nullptr}}, false},
        {"a numeric token id", {{"token_id", 7}}, false},
        {"the outcome as text", {{"outcome_index", "0"}}, false},
        {"no outcome", {{"outcome_index", nullptr}}, false},
        {"the size as text that is no number", {{"current_size", "abc"}}, false},
        {"no price", {{"current_price", nullptr}}, false},
        {"the optional members missing",
         {{"proxy_wallet", nullptr}, {"opposite_token_id", nullptr}, {"title", nullptr}, {"slug", nullptr},
          {"outcome", nullptr}, {"negative_risk", nullptr}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Redeem::parse(page(Json::array({element(c.changes)}))).size(), c.accepted ? 1u : 0u);
    }
}

TEST(RedeemParse, ReadsEveryMemberWithItsDefaults) {
    const Json full = element({{"condition_id", "0x" + std::string(62, 'A') + "C1"},
                               {"current_size", "12.5"},
                               {"current_price", 0.98},
                               {"outcome_index", 1.9},
                               {"negative_risk", true}});
    const Json sparse = element({{"proxy_wallet", 5},
                                 {"opposite_token_id", nullptr},
                                 {"outcome", nullptr},
                                 {"title", Json::array()},
                                 {"slug", nullptr},
                                 {"negative_risk", "yes"},
                                 {"current_size", 3}});
    const auto positions = Redeem::parse(page(Json::array({full, sparse})));
    ASSERT_EQ(positions.size(), 2u);

    RedeemablePosition expected;
    expected.wallet = wallet;
    expected.conditionID = standardCondition;  // lower-cased
    expected.tokenID = yesToken;
    expected.oppositeTokenID = noToken;
    expected.outcomeIndex = 1;  // truncated
    expected.outcome = "Yes";
    expected.title = "Will it rain?";
    expected.slug = "will-it-rain";
    expected.size = 12.5;
    expected.price = 0.98;
    expected.negRisk = true;
    EXPECT_EQ(positions[0], expected);
    EXPECT_DOUBLE_EQ(positions[0].value(), 12.25);

    EXPECT_EQ(positions[1].wallet, "");
    EXPECT_EQ(positions[1].oppositeTokenID, "");
    EXPECT_EQ(positions[1].outcome, "");
    EXPECT_EQ(positions[1].title, "");
    EXPECT_EQ(positions[1].slug, "");
    EXPECT_FALSE(positions[1].negRisk);
    EXPECT_EQ(positions[1].size, 3);
}

TEST(RedeemParse, AWholePageThatIsNotAListOfObjectsGivesNothing) {
    const Json good = element({});
    const char* bodies[] = {"", "not json", "[]", "null", R"({"data": {}})", R"({"positions": []})",
                            R"({"data": "[]"})"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_TRUE(Redeem::parse(body).empty());
    }
    EXPECT_TRUE(Redeem::parse(page(Json::array({good, 7}))).empty()) << "one element that is no object spoils the page";
    EXPECT_EQ(Redeem::parse(page(Json::array({good, good}))).size(), 2u);
}

TEST(RedeemParse, NoReplyBytesMakeItFail) {
    const std::string body = page(Json::array({element({})}));
    for (std::size_t cut = 0; cut <= body.size(); ++cut) {
        EXPECT_NO_THROW(Redeem::parse(body.substr(0, cut)));
    }
    std::string noisy = body;
    for (std::size_t i = 0; i < noisy.size(); i += 7) {
        noisy[i] = static_cast<char>(noisy[i] ^ 0x5a);
        EXPECT_NO_THROW(Redeem::parse(noisy));
    }
    // Outcome numbers far outside any integer still read (as outcomes that cannot be collected).
    for (const double huge : {1e300, -1e300}) {
        const auto positions = Redeem::parse(page(Json::array({element({{"outcome_index", huge}})})));
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_FALSE(Redeem::system(positions[0].conditionID, positions[0].tokenID, positions[0].outcomeIndex, false));
    }
}

// ---- position systems ----

TEST(RedeemSystem, TellsTheSystemFromTheIds) {
    const std::string v2Yes = testing::decimalOf(testing::v2Position(v2Condition, 0));
    const std::string v2No = testing::decimalOf(testing::v2Position(v2Condition, 1));
    const std::string firstByteTwo = "0x02" + v2Condition.substr(4);
    const std::string firstByteThree = "0x03" + v2Condition.substr(4);
    struct Case {
        const char* name;
        std::string condition;
        std::string token;
        std::int64_t outcome;
        bool negRisk;
        std::optional<PositionSystem> expected;
    };
    const Case cases[] = {
        {"a standard market", standardCondition, yesToken, 0, false, PositionSystem::ctf(false)},
        {"a neg-risk market", negRiskCondition, noToken, 1, true, PositionSystem::ctf(true)},
        {"outcome 2", standardCondition, yesToken, 2, false, std::nullopt},
        {"a negative outcome", standardCondition, yesToken, -1, false, std::nullopt},
        {"a condition id without 0x", standardCondition.substr(2) + "00", yesToken, 0, false, std::nullopt},
        {"a condition id with 0X", "0X" + standardCondition.substr(2), yesToken, 0, false, PositionSystem::ctf(false)},
        {"a short condition id", standardCondition.substr(0, 64), yesToken, 0, false, std::nullopt},
        {"a condition id that is no hex", "0x" + std::string(64, 'g'), yesToken, 0, false, std::nullopt},
        {"a token id that is no number", standardCondition, "0x12", 0, false, std::nullopt},
        {"a token id past 256 bits", standardCondition, std::string(80, '9'), 0, false, std::nullopt},
        {"V2, outcome 0", v2Condition, v2Yes, 0, false, PositionSystem::v2()},
        {"V2, outcome 1, the neg-risk flag plays no part", v2Condition, v2No, 1, true, PositionSystem::v2()},
        {"V2 with first byte 2", firstByteTwo, testing::decimalOf(testing::v2Position(firstByteTwo, 0)), 0, false,
         PositionSystem::v2()},
        {"V2-shaped with first byte 3", firstByteThree, testing::decimalOf(testing::v2Position(firstByteThree, 0)), 0,
         false, std::nullopt},
        {"a V2 condition with an unrelated token", v2Condition, yesToken, 0, false, PositionSystem::ctf(false)},
        {"a V2 token on the other outcome", v2Condition, v2No, 0, false, PositionSystem::ctf(false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Redeem::system(c.condition, c.token, c.outcome, c.negRisk), c.expected);
    }
}

// ---- grouping ----

TEST(RedeemWinnings, GroupsByMarketDropsWhatCannotBeCollectedAndSortsByValue) {
    const std::string a = "0x" + std::string(62, '1') + "01";
    const std::string b = "0x" + std::string(62, '2') + "02";
    const std::string c = "0x" + std::string(62, '3') + "03";
    const std::string upperB = "0x" + std::string(62, '2') + "02";
    struct Case {
        const char* name;
        std::vector<RedeemablePosition> positions;
        std::vector<std::pair<std::string, double>> expected;  // condition id and value
    };
    const Case cases[] = {
        {"worth 5, 20 and 20 comes out B, C, A",
         {position(a, yesToken, 0, 5, 1), position(b, yesToken, 0, 20, 1), position(c, yesToken, 0, 40, 0.5)},
         {{b, 20}, {c, 20}, {a, 5}}},
        {"ids differing in case share one market",
         {position("0x" + std::string(62, 'A') + "C1", yesToken, 0, 1, 1), position(standardCondition, noToken, 1, 2, 1)},
         {{standardCondition, 3}}},
        {"a market worth 0.009 is not offered, 0.01 is",
         {position(a, yesToken, 0, 0.9, 0.01), position(b, yesToken, 0, 1, 0.01)},
         {{b, 0.01}}},
        {"one position on outcome 2 drops the whole market",
         {position(a, yesToken, 0, 10, 1), position(a, noToken, 2, 10, 1), position(b, yesToken, 0, 1, 1)},
         {{b, 1}}},
        {"neg-risk and standard positions under one id drop the market",
         {position(a, yesToken, 0, 10, 1, "A", noToken, true), position(a, noToken, 1, 10, 1, "A", yesToken, false)},
         {}},
        {"V2 positions whose neg-risk flags differ stay together",
         {position(v2Condition, testing::decimalOf(testing::v2Position(v2Condition, 0)), 0, 3, 1, "V", "", true),
          position(v2Condition, testing::decimalOf(testing::v2Position(v2Condition, 1)), 1, 4, 1, "V", "", false)},
         {{v2Condition, 7}}},
        {"a V2 position beside a standard one drops the market",
         {position(v2Condition, testing::decimalOf(testing::v2Position(v2Condition, 0)), 0, 3, 1),
          position(v2Condition, yesToken, 1, 4, 1)},
         {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto markets = Redeem::winnings(c.positions);
        ASSERT_EQ(markets.size(), c.expected.size());
        for (std::size_t i = 0; i < markets.size(); ++i) {
            EXPECT_EQ(markets[i].conditionID, c.expected[i].first);
            EXPECT_NEAR(markets[i].value(), c.expected[i].second, 1e-12);
        }
    }
}

TEST(RedeemWinnings, KeepsThePositionsInReadingOrderWithTheFirstTitleAndTheSystem) {
    const auto markets = Redeem::winnings({
        position(negRiskCondition, yesToken, 0, 2, 1, "First title", noToken, true),
        position(standardCondition, yesToken, 0, 1, 1, "Other"),
        position(negRiskCondition, noToken, 1, 3, 0.5, "Second title", yesToken, true),
    });
    ASSERT_EQ(markets.size(), 2u);
    EXPECT_EQ(markets[0].conditionID, negRiskCondition);
    EXPECT_EQ(markets[0].title, "First title");
    EXPECT_EQ(markets[0].system, PositionSystem::ctf(true));
    ASSERT_EQ(markets[0].positions.size(), 2u);
    EXPECT_EQ(markets[0].positions[0].title, "First title");
    EXPECT_EQ(markets[0].positions[1].title, "Second title");
    EXPECT_DOUBLE_EQ(markets[0].value(), 3.5);
    EXPECT_EQ(markets[1].system, PositionSystem::ctf(false));
}

// ---- money ----

TEST(RedeemMoney, WritesDollarsWithThousandsAndCentsAndALossWithTheMinusSign) {
    struct Case {
        double amount;
        const char* text;
    };
    const Case cases[] = {
        {1000, "$1,000.00"},      {999.995, "$1,000.00"},   {0.5, "$0.50"},         {0, "$0.00"},
        {-0.004, "$0.00"},        {-12.5, "\u2212$12.50"},       {0.005, "$0.01"},       {999, "$999.00"},
        {1234567.891, "$1,234,567.89"}, {100000, "$100,000.00"}, {12.344, "$12.34"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(Redeem::money(c.amount), c.text);
    }
    for (const double odd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
        EXPECT_FALSE(Redeem::money(odd).empty());
    }
    EXPECT_EQ(Redeem::sentence("Will it rain?", 12.5), "Collect $12.50 from 'Will it rain?' into your Polymarket balance");
}

// ---- fetching ----

class RedeemFetchTest : public ::testing::Test {
protected:
    std::vector<RedeemablePosition> fetch(const std::string& who = wallet) {
        return Redeem::fetch(who, Redeem::httpFetch(), polymarket.endpoints());
    }
    std::vector<std::map<std::string, std::string>> queries() {
        std::vector<std::map<std::string, std::string>> all;
        for (const auto& request : polymarket.server().requests("/v2/positions")) {
            all.emplace_back(request.query.begin(), request.query.end());
        }
        return all;
    }
    void stock(int count) {
        std::vector<Json> positions;
        for (int i = 0; i < count; ++i) {
            const std::string condition = fmt::format("0x{:062x}{:02x}", i + 1, i + 1);
            positions.push_back(positionJson(wallet, condition, yesToken, 0, 1, 1, "Market " + std::to_string(i)));
        }
        polymarket.setPositions(positions);
    }
    FakePolymarket polymarket;
};

TEST_F(RedeemFetchTest, AsksForRedeemablePositionsOfTheWalletInTheNamedOrder) {
    Json open = positionJson(wallet, standardCondition, noToken, 1, 4, 0);
    open["redeemable"] = false;
    open["status"] = "OPEN";
    polymarket.setPositions({positionJson(wallet, standardCondition, yesToken, 0, 12.5, 1), open,
                             positionJson("0x0000000000000000000000000000000000000001", standardCondition, yesToken, 0,
                                          3, 1)});
    const auto positions = fetch();
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].size, 12.5);

    const auto seen = polymarket.server().requests("/v2/positions");
    ASSERT_EQ(seen.size(), 1u);
    const std::vector<std::pair<std::string, std::string>> query = {
        {"user", wallet}, {"status", "REDEEMABLE"}, {"limit", "500"}};
    EXPECT_EQ(seen[0].query, query);
    EXPECT_EQ(seen[0].method, "GET");
}

TEST_F(RedeemFetchTest, FollowsTheCursorPageAfterPage) {
    stock(5);
    polymarket.setPositionsPageSize(2);
    const auto positions = fetch();
    ASSERT_EQ(positions.size(), 5u);
    EXPECT_EQ(positions[4].title, "Market 4");
    const auto seen = queries();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].count("cursor"), 0u);
    EXPECT_EQ(seen[1].at("cursor"), "2");
    EXPECT_EQ(seen[2].at("cursor"), "4");
    for (const auto& query : seen) {
        EXPECT_EQ(query.at("user"), wallet);
        EXPECT_EQ(query.at("status"), "REDEEMABLE");
        EXPECT_EQ(query.at("limit"), "500");
    }
}

TEST_F(RedeemFetchTest, ReadsFivePagesAtMostEvenWhenACursorIsOffered) {
    stock(7);
    polymarket.setPositionsPageSize(1);
    EXPECT_EQ(fetch().size(), 5u);
    EXPECT_EQ(queries().size(), 5u);
}

TEST(RedeemFetch, OnlyACursorTextLeadsToAnotherPage) {
    struct Case {
        const char* name;
        Json pagination;  // null: no member at all
        std::size_t requests;
    };
    const Case cases[] = {
        {"no pagination", nullptr, 1},
        {"pagination without a cursor", Json::object(), 1},
        {"a numeric cursor", {{"next_cursor", 2}}, 1},
        {"a null cursor", {{"next_cursor", nullptr}}, 1},
        {"pagination that is no object", "next", 1},
        {"an empty cursor", {{"next_cursor", ""}}, 2},
        {"a cursor on an empty page", {{"next_cursor", "abc"}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePolymarket polymarket;
        Json first = {{"data", Json::array()}};
        if (!c.pagination.is_null()) first["pagination"] = c.pagination;
        polymarket.server().enqueue("/v2/positions", FakeReply::json(first.dump()));
        Redeem::fetch(wallet, Redeem::httpFetch(), polymarket.endpoints());
        const auto seen = polymarket.server().requests("/v2/positions");
        ASSERT_EQ(seen.size(), c.requests);
        if (c.requests == 2) {
            EXPECT_EQ(seen[1].queryValue("cursor"), c.pagination["next_cursor"].get<std::string>());
        }
    }
}

TEST_F(RedeemFetchTest, ABadStatusFailsTheWholeFetch) {
    polymarket.server().enqueue(
        "/v2/positions",
        FakeReply::json(Json{{"data", Json::array({element({})})}, {"pagination", {{"next_cursor", "1"}}}}.dump()));
    polymarket.server().enqueue("/v2/positions", FakeReply::json(R"({"error": "not found"})", 404));
    EXPECT_EQ(errorOf<RedeemError>([&] { fetch(); }),
              RedeemError::refused("Polymarket's positions service answered HTTP 404."));
    EXPECT_EQ(queries().size(), 2u) << "the second page failed after the first was read";
}

TEST(RedeemFetch, PassesTheFetchFunctionsFailureOnAndEncodesTheWallet) {
    std::vector<std::string> urls;
    const Redeem::Fetch failing = [&](const std::string& url, const CancelToken&) -> Redeem::FetchReply {
        urls.push_back(url);
        throw TransportError(TransportError::Kind::timedOut, "The request timed out");
    };
    const auto error = errorOf<TransportError>([&] { Redeem::fetch("0xAb&status=OPEN", failing); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, TransportError::Kind::timedOut);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], Redeem::dataAPI() + "?user=0xAb%26status%3DOPEN&status=REDEEMABLE&limit=500");
    EXPECT_EQ(Redeem::dataAPI(), "https://data-api.polymarket.com/v2/positions");

    const Redeem::Fetch statusZero = [](const std::string&, const CancelToken&) { return Redeem::FetchReply{"{}", 0}; };
    EXPECT_EQ(errorOf<RedeemError>([&] { Redeem::fetch(wallet, statusZero); }),
              RedeemError::refused("Polymarket's positions service answered HTTP 0."));
}

}  // namespace
}  // namespace ondrika
