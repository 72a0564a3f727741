#include "core/collect/redeem_journal_store.h"

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>

#include <fmt/format.h>

#include "core/util/text.h"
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

TEST(RedeemJournal, AStoredTimeBeyondTheClocksRangeIsComparedWithoutOverflowing) {
    // A damaged journal or a clock that was far off can leave a date the nanosecond clock cannot
    // hold; it is read as the clock's first or last instant.
    struct Case {
        const char* at;
        bool pending;
    };
    const Case cases[] = {
        {"0001-01-01T00:00:00Z", false},  // long ago
        {"1500-06-01T00:00:00Z", false},
        {"9999-12-31T23:59:59Z", true},  // later than now, as after a clock that moved back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const RedeemJournal journal = redeemJournalFromJson(json::parse(
            fmt::format(R"({{"entries": {{"{}": {{"reference": "r", "viaRelayer": false, "confirmed": false, "at": "{}"}}}}}})",
                        idA, c.at)));
        EXPECT_EQ(journal.pending(idA, at("2026-03-01T12:00:00Z")).has_value(), c.pending);
    }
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

TEST(RedeemJournalStore, KeepsOnlyAClockThatLivesOn) {
    // The store outlives the call that makes it; a clock made for that call would be gone before
    // the first entry is dated.
    EXPECT_FALSE((std::is_constructible_v<RedeemJournalStore, RedeemJournal, RedeemJournalStore::Persist, FakeClock>));
    EXPECT_TRUE((std::is_constructible_v<RedeemJournalStore, RedeemJournal, RedeemJournalStore::Persist, FakeClock&>));
}

TEST(RedeemJournalStore, PersistsTheWholeJournalOnceAfterEveryChange) {
    FakeClock clock(at("2026-03-01T12:00:00Z"));
    std::vector<RedeemJournal> persisted;
    RedeemJournal start;
    start.record({idB}, "earlier", true, true, at("2026-02-01T00:00:00Z"));
    RedeemJournalStore store(start, [&](const RedeemJournal& journal) {
        persisted.push_back(journal);
        return true;
    }, clock);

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

TEST(RedeemJournalStore, AClaimIsRefusedForAMarketOnItsWayCollectedOrClaimed) {
    FakeClock clock(at("2026-03-01T12:00:00Z"));
    const std::string idC = "0x" + std::string(62, 'c') + "e3";
    RedeemJournal start;
    start.record({idA}, "0xsent", false, false, clock.now() - std::chrono::minutes(59));
    start.record({idB}, "0xdone", false, true, at("2025-01-01T00:00:00Z"));
    start.record({idC}, "0xold", false, false, clock.now() - std::chrono::minutes(61));
    RedeemJournalStore store(start, {}, clock);
    struct Case {
        const char* name;
        std::vector<std::string> ids;
        bool granted;
    };
    const Case cases[] = {
        {"sent 59 minutes ago", {idA}, false},
        {"collected a year ago", {idB}, false},
        {"collected, asked in upper case", {Text::uppercase(idB)}, false},
        {"sent 61 minutes ago and never confirmed", {idC}, true},
        {"claimed just now", {idC}, false},
        {"one free market beside a collected one", {"0xfree", idB}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store.claim(c.ids), c.granted);
    }
    EXPECT_TRUE(store.claim({"0xfree"})) << "a refused claim claims nothing";
    EXPECT_EQ(store.journal(), start) << "claims live in memory only";
}

TEST(RedeemJournalStore, StartingOverKeepsTheClaimsAndPersists) {
    std::vector<RedeemJournal> persisted;
    RedeemJournalStore store({}, [&](const RedeemJournal& journal) {
        persisted.push_back(journal);
        return true;
    });
    ASSERT_TRUE(store.claim({idA}));
    RedeemJournal other;
    other.record({idB}, "0xdone", true, true, at("2026-03-01T12:00:00Z"));
    store.replace(other);
    EXPECT_EQ(persisted, std::vector<RedeemJournal>{other});
    EXPECT_EQ(store.journal(), other);
    EXPECT_FALSE(store.claim({idA})) << "still claimed by the collection under way";
}

TEST(RedeemJournalStore, ASendThatCannotBeSavedFirstLeavesTheJournalAsItWas) {
    FakeClock clock(at("2026-03-01T12:00:00Z"));
    bool saves = true;
    std::vector<RedeemJournal> saved;
    int unsaved = 0;
    RedeemJournal start;
    start.record({idB}, "0xdone", false, true, at("2026-02-01T00:00:00Z"));
    RedeemJournalStore store(
        start,
        [&](const RedeemJournal& journal) {
            if (saves) saved.push_back(journal);
            return saves;
        },
        clock, [&] { ++unsaved; });

    saves = false;
    EXPECT_FALSE(store.recordSending({idA}, "0xhash", false));
    EXPECT_EQ(store.journal(), start) << "as the saved journal still is";
    EXPECT_FALSE(store.pending(idA));
    EXPECT_EQ(unsaved, 0) << "no change stands";

    // A change after a send stands, saved or not, and is told when it is not.
    store.record({idA}, "0xhash", false, true);
    EXPECT_TRUE(store.journal().confirmed(idA));
    EXPECT_EQ(unsaved, 1);

    saves = true;
    const std::string next = "0x" + std::string(62, 'f') + "f4";
    EXPECT_TRUE(store.recordSending({next}, "0xnext", true));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved.back().pending(next, clock.now()));
    EXPECT_TRUE(saved.back().confirmed(idA)) << "the next save holds the change that could not be saved";
    EXPECT_EQ(unsaved, 1);
}

TEST(RedeemJournalStore, ConcurrentRecordsLoseNoEntry) {
    std::size_t persists = 0;
    RedeemJournal last;
    RedeemJournalStore store({}, [&](const RedeemJournal& journal) {
        ++persists;  // called with the store held: no other lock needed
        last = journal;
        return true;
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
