#include "core/collect/redeem_journal_store.h"

#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "support/decode_failure.h"
#include "support/fakes.h"
#include "support/time_at.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::at;
using testing::decodeFailure;
using testing::FakeClock;
using namespace std::chrono_literals;

const std::string idA = "0x" + std::string(62, 'a') + "c1";
const std::string idB = "0x" + std::string(62, 'b') + "d2";
const std::string upperA = "0x" + std::string(62, 'A') + "C1";

TEST(RedeemJournal, AnUnconfirmedEntryIsPendingForLessThanAnHour) {
    const TimePoint recorded = at("2026-03-01T12:00:00Z");
    RedeemJournal journal;
    journal.record({upperA}, "0xhash", false, false, recorded);
    struct Case {
        const char* name;
        Seconds later;
        bool pending;
    };
    const Case cases[] = {
        {"at once", Seconds(0), true},
        {"3599 s later", Seconds(3599), true},
        {"3599.9 s later", Seconds(3599.9), true},
        {"3600 s later", Seconds(3600), false},
        {"a day later", Seconds(86400), false},
        {"a clock moved back", Seconds(-600), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TimePoint now = recorded + std::chrono::duration_cast<TimePoint::duration>(c.later);
        EXPECT_EQ(journal.pending(idA, now).has_value(), c.pending) << "looked up in lower case";
        EXPECT_EQ(journal.pending(upperA, now).has_value(), c.pending);
    }
    EXPECT_EQ(journal.entries.size(), 1u) << "an old entry stays until it is recorded again or cleared";
    EXPECT_EQ(journal.entries.begin()->first, idA);
}

TEST(RedeemJournal, RecordsReplacesAndClearsEntriesPerMarket) {
    const TimePoint first = at("2026-03-01T12:00:00Z");
    RedeemJournal journal;
    journal.record({idA, idB}, "relayer-id", true, false, first);
    const RedeemJournal::Entry shared{"relayer-id", true, false, first};
    EXPECT_EQ(journal.entries.at(idA), shared);
    EXPECT_EQ(journal.entries.at(idB), shared);
    EXPECT_FALSE(journal.confirmed(idA));

    journal.record({upperA}, "0xchainhash", true, true, first + 30s);
    EXPECT_EQ(journal.entries.at(idA), (RedeemJournal::Entry{"0xchainhash", true, true, first + 30s}));
    EXPECT_TRUE(journal.confirmed(upperA));
    EXPECT_FALSE(journal.pending(idA, first + 31s)) << "a confirmed entry is never pending";

    journal.record({idA}, "0xnew", false, false, first + 60s);
    EXPECT_EQ(journal.entries.at(idA), (RedeemJournal::Entry{"0xnew", false, false, first + 60s}))
        << "recording again replaces a confirmed entry whole";

    journal.clear({upperA, "0xunknown"});
    EXPECT_EQ(journal.entries.count(idA), 0u);
    EXPECT_EQ(journal.entries.count(idB), 1u);
    EXPECT_FALSE(journal.confirmed("0xunknown"));

    const RedeemJournal before = journal;
    journal.record({}, "nothing", false, false, first);
    EXPECT_EQ(journal, before);
}

TEST(RedeemJournal, ReadsAndWritesItsDocument) {
    RedeemJournal journal;
    journal.record({idA}, "0xhash", false, true, at("2026-03-01T12:00:00Z"));
    const Json written = toJson(journal);
    EXPECT_EQ(written, testing::jsonOf(R"({"entries": {")" + idA +
                                       R"(": {"reference": "0xhash", "viaRelayer": false, "confirmed": true,
                                              "at": "2026-03-01T12:00:00Z"}}})"));
    EXPECT_EQ(redeemJournalFromJson(JsonDocument(written)), journal);
    EXPECT_EQ(redeemJournalFromJson(json::parse(R"({"entries": {}})")), RedeemJournal());

    const std::string upperKeyed = R"({"entries": {")" + upperA +
                                   R"(": {"reference": "r", "viaRelayer": true, "confirmed": false, "at": "2026-03-01T12:00:00Z"}}})";
    EXPECT_EQ(redeemJournalFromJson(json::parse(upperKeyed)).entries.count(idA), 1u);

    struct Case {
        const char* name;
        std::string document;
        std::string path;
    };
    const std::string entry = R"({"reference": "r", "viaRelayer": true, "confirmed": false, "at": "2026-03-01T12:00:00Z"})";
    const auto without = [&](const std::string& member) {
        Json object = json::parse(entry).root().toJson();
        object.erase(member);
        return Json{{"entries", {{"0xab", object}}}}.dump();
    };
    const Case cases[] = {
        {"no entries", "{}", "entries"},
        {"entries that are no object", R"({"entries": []})", "entries"},
        {"an entry without a reference", without("reference"), "entries.0xab.reference"},
        {"an entry without its flag", without("viaRelayer"), "entries.0xab.viaRelayer"},
        {"an entry without confirmed", without("confirmed"), "entries.0xab.confirmed"},
        {"an entry without its time", without("at"), "entries.0xab.at"},
        {"a time that is no date", R"({"entries": {"0xab": {"reference": "r", "viaRelayer": true, "confirmed": false, "at": "soon"}}})",
         "entries.0xab.at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = decodeFailure([&] { redeemJournalFromJson(json::parse(c.document)); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->path(), c.path);
    }
}

TEST(RedeemJournalStore, PersistsTheWholeJournalOnceAfterEveryChange) {
    FakeClock clock(at("2026-03-01T12:00:00Z"));
    std::vector<RedeemJournal> persisted;
    RedeemJournal start;
    start.record({idB}, "earlier", true, true, at("2026-02-01T00:00:00Z"));
    RedeemJournalStore store(start, [&](const RedeemJournal& journal) { persisted.push_back(journal); }, clock);

    store.record({upperA}, "0xhash", false, false);
    ASSERT_EQ(persisted.size(), 1u);
    EXPECT_EQ(persisted.back(), store.journal());
    EXPECT_EQ(persisted.back().entries.size(), 2u);
    EXPECT_EQ(persisted.back().entries.at(idA).at, clock.now()) << "recorded at the clock's time";

    EXPECT_TRUE(store.pending(idA));
    clock.advance(Seconds(3599));
    EXPECT_TRUE(store.pending(idA));
    clock.advance(Seconds(1));
    EXPECT_FALSE(store.pending(idA));
    EXPECT_EQ(persisted.size(), 1u) << "looking persists nothing";

    store.clear({"0xunknown"});
    ASSERT_EQ(persisted.size(), 2u) << "a clear that changes nothing still persists";
    EXPECT_EQ(persisted.back(), persisted.front());

    store.clear({idA});
    ASSERT_EQ(persisted.size(), 3u);
    EXPECT_EQ(persisted.back().entries.size(), 1u);
    EXPECT_EQ(store.journal(), persisted.back());
}

TEST(RedeemJournalStore, ConcurrentRecordsLoseNoEntry) {
    std::size_t persists = 0;
    RedeemJournal last;
    RedeemJournalStore store({}, [&](const RedeemJournal& journal) {
        ++persists;  // called with the store held: no other lock needed
        last = journal;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 50; ++i) store.record({fmt::format("0x{:02x}{:062x}", t, i)}, "ref", true, false);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(store.journal().entries.size(), 200u);
    EXPECT_EQ(persists, 200u);
    EXPECT_EQ(last, store.journal());
}

}  // namespace
}  // namespace ondrika
