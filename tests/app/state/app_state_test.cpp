/*
 * Checks AppState from outside: what it reads at its start, what its setters write and publish,
 * and which sentence reaches lastError when a document can't be read or saved. Tests plant
 * documents or secrets before they build the state, since the start is when the files are read,
 * and then look at its members, its signals and the folder. A second state on the same folder
 * plays the next start of the program. Prediction log saves may still be waiting when the setter
 * returns, so tests call flushSaves or let the state go before they judge the files.
 */
#include "app/state/app_state.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/support/state_harness.h"
#include "support/private_tmpfs.h"
#include "support/scoped_env.h"

namespace ondrika {
namespace {

namespace fs = std::filesystem;
using testing::at;
using testing::finishes;
using testing::namesIn;
using testing::readFile;
using testing::StateHarness;
using testing::writeFile;

// The token ids are built from the market's id, so "m-1" gives "tok-yes-m-1" and "tok-no-m-1". The
// two prices add up to 1, as those of a yes-or-no market do.
Market sampleMarket(const std::string& id, const std::string& question) {
    Market market;
    market.venueID = id;
    market.question = question;
    market.outcomes = {{"Yes", 0.4, "tok-yes-" + id}, {"No", 0.6, "tok-no-" + id}};
    return market;
}

// Time, market id and figures are fixed, so tests tell reports apart by their question. The fair
// 0.45 for Yes stands against the market's 0.4, a difference of 0.05.
AnalysisReport sampleReport(const std::string& question) {
    FairEstimate fair;
    fair.probabilities = {0.45, 0.55};
    return makeReport(at("2026-03-09T08:00:00Z"), sampleMarket("m-1", question), {}, fair, {}, "test");
}

// Counts the emissions of one change signal.
template <class Signal>
std::shared_ptr<int> countEmits(AppState& state, Signal signal) {
    // The lambda holds its own share of the count, so the number stays valid for as long as either
    // the connection or the test needs it. Emissions before the connection are not counted, which
    // is why tests connect after their preparations.
    auto count = std::make_shared<int>(0);
    QObject::connect(&state, signal, &state, [count] { ++*count; });
    return count;
}

TEST(AppStateCore, AnEmptyFolderGivesEveryDefaultAndWritesNothing) {
    StateHarness harness;
    AppState state(harness.options());

    EXPECT_EQ(state.settings(), AppSettings{});
    EXPECT_TRUE(state.reports().empty());
    EXPECT_TRUE(state.picks().empty());
    EXPECT_EQ(state.ledger(), PaperLedger{});
    EXPECT_TRUE(state.wallets().empty());
    EXPECT_EQ(state.engineParams(), EngineParams::shipped());
    EXPECT_FALSE(state.backtest());
    EXPECT_TRUE(state.predictionLog().empty());
    EXPECT_TRUE(state.research().empty());
    EXPECT_EQ(state.copyRules(), CopyRules{});
    EXPECT_TRUE(state.copyLog().empty());
    EXPECT_EQ(state.redeemJournal(), RedeemJournal{});

    EXPECT_EQ(state.modelStatus().kind(), ModelStatus::Kind::checking);
    EXPECT_EQ(state.route(), Route::home());
    EXPECT_FALSE(state.tradingConnected());
    EXPECT_TRUE(state.showOnboarding());
    EXPECT_FALSE(state.marketsLoading());
    EXPECT_TRUE(state.markets().empty());
    EXPECT_EQ(state.marketIndex().size(), 0u);
    EXPECT_FALSE(state.lastError());
    EXPECT_FALSE(state.live());
    EXPECT_EQ(state.analysisGeneration, 0);
    EXPECT_EQ(state.runtime().modelsDirectory(), harness.folder / "models");

    // Looked at last, after the getters above have run, so neither the start nor a read may leave
    // a default document behind.
    EXPECT_EQ(namesIn(harness.folder.path()), std::vector<std::string>{});
}

TEST(AppStateCore, TheCAndPosixLocalesWriteFiguresAsEnUsAndOthersAreKept) {
    StateHarness harness;
    struct Case {
        QLocale given;
        const char* name;
    };
    // Only the C locale, under either of its names, is exchanged for en_US; the German one shows
    // that a real locale passes through with its language and country.
    const Case cases[] = {{QLocale::c(), "en_US"},
                          {QLocale(QStringLiteral("POSIX")), "en_US"},
                          {QLocale(QLocale::German, QLocale::Germany), "de_DE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.name().toStdString());
        AppState::Options options = harness.options();
        options.locale = c.given;
        AppState state(std::move(options));
        EXPECT_EQ(state.locale().name().toStdString(), c.name);
    }
}

TEST(AppStateCore, TheDataFolderVariableMovesEveryDocument) {
    // Declared before the variable that points to it and before the state, so it goes last: locals
    // end in reverse order, and the folder must outlast both.
    testing::TempDir elsewhere;
    const testing::ScopedEnv dataDir("ONDRIKA_DATA_DIR", elsewhere.path().c_str());
    writeFile(elsewhere / "settings.json", R"({"onboardingDone": true, "bankroll": 250})");

    StateHarness harness;
    AppState::Options options = harness.options();
    options.dataFolder.reset();  // the store's default
    AppState state(std::move(options));

    EXPECT_EQ(state.store().directory(), elsewhere.path());
    EXPECT_EQ(state.settings().bankroll, 250);
    EXPECT_FALSE(state.showOnboarding());
    EXPECT_EQ(state.runtime().modelsDirectory(), elsewhere / "models");

    state.setPicks({sampleReport("Will it rain in Lisbon on Friday?")});
    EXPECT_TRUE(fs::exists(elsewhere / "daily-picks.json"));
    // The harness's own folder must stay empty: a document here would mean that part of the state
    // still used a path other than the store's.
    EXPECT_EQ(namesIn(harness.folder.path()), std::vector<std::string>{});
}

TEST(AppStateCore, AssigningPicksWritesOnlyTheirDocument) {
    StateHarness harness;
    const AnalysisReport kept = sampleReport("Will the Harbor Bridge reopen by March 31?");
    // Planted before the state is built, and its text is kept to compare afterwards: the history
    // must come through the assignment of the picks byte for byte.
    writeFile(harness.folder / "analysis-history.json", Json::array({toJson(kept)}).dump(2));
    const std::string historyBefore = readFile(harness.folder / "analysis-history.json");
    AppState state(harness.options());
    ASSERT_EQ(state.reports(), std::vector<AnalysisReport>{kept});
    const auto picksChanged = countEmits(state, &AppState::picksChanged);

    const std::vector<AnalysisReport> picks = {sampleReport("Will it rain in Lisbon on Friday?")};
    state.setPicks(picks);

    EXPECT_EQ(*picksChanged, 1);
    EXPECT_EQ(state.picks(), picks);
    // There is no flush before this check, so the picks have to be on disk by the time setPicks
    // returns. Moving them to a background save would break this line.
    EXPECT_EQ(namesIn(harness.folder.path()), (std::vector<std::string>{"analysis-history.json", "daily-picks.json"}));
    EXPECT_EQ(readFile(harness.folder / "analysis-history.json"), historyBefore);
    EXPECT_EQ(AppState(harness.options()).picks(), picks);  // what a later start reads back
}

TEST(AppStateCore, EverySavedMemberReadsBackAtTheNextStart) {
    StateHarness harness;
    {
        // The inner block ends this state before the next one reads the folder, so that saves
        // still waiting are finished by then.
        AppState state(harness.options());
        AppSettings settings;
        settings.includeKalshi = false;
        settings.onboardingDone = true;
        state.setSettings(settings);
        PaperLedger ledger;
        ledger.buy("m-1", "Rain in Lisbon", "Yes", "tok-yes", 0.4, 20, PaperPosition::Source::manual, std::nullopt,
                   at("2026-03-09T08:00:00Z"));
        state.setLedger(ledger);
        state.setWallets({TrackedWallet{"0xabc", "Whale one", at("2026-03-01T00:00:00Z"), true, 5, 0}});
        state.setResearch({{"m-1", {Source{1, Source::Kind::page, "Notes", "Bridge work ends in May.",
                                           "https://example.org/bridge", std::nullopt}}}});
        RedeemJournal journal;
        journal.record({"0xcond"}, "0xhash", false, false, at("2026-03-09T09:00:00Z"));
        state.setRedeemJournal(journal);
        // Having no backtest is written out as a value too: the file then holds the JSON word
        // null, which the next start must tell apart from a damaged document.
        state.setBacktest(std::nullopt);
    }
    AppState again(harness.options());
    EXPECT_FALSE(again.settings().includeKalshi);
    EXPECT_FALSE(again.showOnboarding());
    EXPECT_EQ(again.ledger().positions.size(), 1u);
    EXPECT_EQ(again.wallets().size(), 1u);
    EXPECT_EQ(again.research().at("m-1").at(0).text, "Bridge work ends in May.");
    // Asked ten minutes after the record of 09:00, with the time passed in, so the answer does not
    // depend on when the test runs.
    EXPECT_TRUE(again.redeemJournal().pending("0xcond", at("2026-03-09T09:10:00Z")));
    EXPECT_FALSE(again.backtest());
    EXPECT_EQ(readFile(harness.folder / "engine-backtest.json"), "null\n");
    EXPECT_FALSE(again.lastError());  // a stored "no result" is not damage
}

TEST(AppStateCore, ADamagedDocumentStartsAfreshKeepsItsFileAndIsToldOnce) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;  // document file, its text
        const char* sentence;
    };
    // Three kinds of damage: text that breaks off and does not parse, JSON whose entry lacks the
    // expected members, and JSON of the wrong outermost type (a list for the ledger, an object for
    // the log). The last case also checks the plural sentence that joins both names.
    const Case cases[] = {
        {"a practice ledger that is not JSON",
         {{"paper-ledger.json", "{\"cash\": 12"}},
         "Couldn't read your practice account, so it starts afresh; the old file is kept beside it in the data "
         "folder."},
        {"a prediction log of another shape",
         {{"prediction-log.json", R"([{"id": 5}])"}},
         "Couldn't read your prediction log, so it starts afresh; the old file is kept beside it in the data "
         "folder."},
        {"both, told in one sentence",
         {{"paper-ledger.json", "[]"}, {"prediction-log.json", "{}"}},
         "Couldn't read your practice account and your prediction log, so they start afresh; the old files are "
         "kept beside them in the data folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateHarness harness;
        for (const auto& [file, text] : c.files) writeFile(harness.folder / file, text);

        AppState state(harness.options());
        EXPECT_EQ(state.ledger(), PaperLedger{});
        EXPECT_TRUE(state.predictionLog().empty());
        EXPECT_EQ(state.lastError(), std::optional<std::string>(c.sentence));
        // Reading alone must leave the damaged file under its own name and with its text
        // unchanged; it is moved only when a save needs that name.
        for (const auto& [file, text] : c.files) EXPECT_EQ(readFile(harness.folder / file), text);

        // Told once: a later change says nothing more, and the old file goes aside before the save.
        const auto errorChanged = countEmits(state, &AppState::lastErrorChanged);
        // Both values equal the defaults the state already holds, and the damaged files must go
        // aside all the same. An early return for unchanged values must therefore not skip a
        // document that could not be read.
        state.setLedger(PaperLedger{});
        state.setPredictionLog({});
        state.flushSaves();
        EXPECT_EQ(*errorChanged, 0);
        int asides = 0;
        // Each name that contains the marker adds 1, so the third case, with two damaged files,
        // has to end at 2. The flush above matters here, since the log's file may be moved only
        // when its waiting save runs.
        for (const std::string& name : namesIn(harness.folder.path())) asides += name.find(".damaged-") != std::string::npos;
        EXPECT_EQ(asides, static_cast<int>(c.files.size()));
    }
}

// The warnings the program writes to its log while `body` runs.
QStringList warningsDuring(const std::function<void()>& body) {
    // Qt takes a plain function pointer as its handler, so the lambda can capture nothing and
    // reaches the list through this static pointer. One call at a time may use it: a nested call
    // would redirect the lines and then clear the pointer.
    static QStringList* lines = nullptr;
    QStringList seen;
    lines = &seen;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg && lines) lines->append(text);
    });
    body();
    // The earlier handler comes back before the pointer is cleared and before the list leaves this
    // function, so no later message can be appended to a list that is gone.
    qInstallMessageHandler(previous);
    lines = nullptr;
    return seen;
}

TEST(AppStateCore, AmountsOutOfRangeInHandEditedDocumentsFallBackToTheirDefaultsWithALineEach) {
    StateHarness harness;
    // Each document mixes bad amounts with good members. Here perTradeUSD is negative and
    // dailyCapUSD is far too large, while enabled is true, so the test can see that only the bad
    // amounts are replaced and the rest of the document is kept.
    writeFile(harness.folder / "copy-rules.json",
              R"({"enabled":true,"liveOrders":false,"wallets":["0xabc"],"perTradeUSD":-5,"dailyCapUSD":1e12,)"
              R"("maxSlippage":0.02,"minPrice":0.05,"maxPrice":0.92,"minWhaleNotional":500,"maxTradeAgeSeconds":300})");
    writeFile(harness.folder / "copy-log.json",
              R"([{"id":"8F3C2A9E-1B4D-4E5F-9A6B-7C8D9E0F1A2B","date":"2026-01-15T09:00:00Z","walletLabel":"w",)"
              R"("market":"Q","outcome":"Yes","whalePrice":0.5,"usd":-1000,"maxPrice":0.52,"live":true,)"
              R"("result":"Bought","ok":true}])");
    writeFile(harness.folder / "paper-ledger.json", R"({"startingBalance":1000,"cash":-250,"positions":[]})");
    writeFile(harness.folder / "settings.json", R"({"maxTradeUSD":1e9,"bankroll":-20,"onboardingDone":true})");

    std::unique_ptr<AppState> state;
    // The state is built inside the lambda because the warnings come while it reads its documents;
    // the pointer outside keeps it for the checks that follow.
    const QStringList lines = warningsDuring([&] { state = std::make_unique<AppState>(harness.options()); });
    const CopyRules defaults;
    EXPECT_TRUE(state->copyRules().enabled);
    EXPECT_EQ(state->copyRules().perTradeUSD, defaults.perTradeUSD);
    EXPECT_EQ(state->copyRules().dailyCapUSD, defaults.dailyCapUSD);
    ASSERT_EQ(state->copyLog().size(), 1u);
    // The row itself stays in the log; only its amount of -1000 falls back, to 0.
    EXPECT_EQ(state->copyLog().front().usd, 0);
    EXPECT_EQ(state->ledger().cash, PaperLedger().cash);
    EXPECT_EQ(state->settings().maxTradeUSD, AppSettings().maxTradeUSD);
    EXPECT_EQ(state->settings().bankroll, AppSettings().bankroll);
    EXPECT_TRUE(state->settings().onboardingDone);
    EXPECT_EQ(state->lastError(), std::nullopt) << "nothing was set aside";
    // Two lines from the copy rules, one from the copy log, one from the ledger and two from the
    // settings make six.
    EXPECT_EQ(lines.size(), 6) << lines.join(QStringLiteral("\n")).toStdString();
    for (const char* named : {"perTradeUSD", "dailyCapUSD", "usd", "cash", "maxTradeUSD", "bankroll"}) {
        // The filter looks for the name followed by a space and minds upper and lower case, so
        // "usd" does not also match the lines for perTradeUSD or maxTradeUSD.
        EXPECT_EQ(lines.filter(QString::fromLatin1(named) + QLatin1Char(' ')).size(), 1) << named;
    }
}

TEST(AppStateCore, TradingIsConnectedOnlyWithTheKeyAndTheCredentials) {
    struct Case {
        const char* name;
        bool key;
        bool credentials;
        bool connected;
    };
    const Case cases[] = {
        {"neither", false, false, false},
        {"only the key", true, false, false},
        {"only the credentials", false, true, false},
        {"both", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateHarness harness;
        // "0x" and 64 hexadecimal digits have the form of a 32-byte key. The secrets are stored
        // before the state exists, so it finds them at its start.
        if (c.key) harness.secrets->set(KeychainAccount::polymarketKey, "0x" + std::string(64, '1'));
        if (c.credentials) harness.secrets->set(KeychainAccount::polymarketClob, R"({"apiKey":"k"})");
        EXPECT_EQ(AppState(harness.options()).tradingConnected(), c.connected);
    }
}

TEST(AppStateCore, StoppingWithNoAnalysisOnlyMovesTheGenerationOn) {
    StateHarness harness;
    AppState state(harness.options());
    const auto liveChanged = countEmits(state, &AppState::liveChanged);
    state.stopAnalysis();
    // The number moves from 0 to 1 although nothing was running: stopAnalysis raises it before or
    // regardless of any check for a task, and code that compares generations must expect that.
    EXPECT_EQ(state.analysisGeneration, 1);
    EXPECT_FALSE(state.live());
    EXPECT_FALSE(state.analysisTask);
    EXPECT_EQ(*liveChanged, 0);
}

TEST(AppStateCore, StoppingLeavesAFinishedAnalysisAsItIs) {
    StateHarness harness;
    AppState state(harness.options());
    LiveAnalysis finished;
    finished.prompt = "Will it rain in Lisbon on Friday?";
    finished.report = sampleReport(finished.prompt);
    state.setLive(finished);
    const auto liveChanged = countEmits(state, &AppState::liveChanged);

    state.stopAnalysis();
    EXPECT_EQ(state.analysisGeneration, 1);
    // A live analysis that already has its report is compared whole, so stopping may neither add
    // an error to it nor drop the report, and no signal goes out for it.
    EXPECT_EQ(state.live(), std::optional<LiveAnalysis>(finished));
    EXPECT_EQ(*liveChanged, 0);
    EXPECT_EQ(namesIn(harness.folder.path()), std::vector<std::string>{});
}

TEST(AppStateCore, StoppingARunningAnalysisCancelsItAndSaysNothingWasSaved) {
    StateHarness harness;
    AppState state(harness.options());
    const CancelToken task;
    // Starting from 4 shows that stopping adds one, to 5, rather than setting a fixed number.
    state.analysisGeneration = 4;
    // The test keeps its own copy of the token, because stopAnalysis empties analysisTask. Copies
    // share one cancelled state, so the copy still shows that the task was told to stop.
    state.analysisTask = task;
    LiveAnalysis running;
    running.prompt = "Will it rain in Lisbon on Friday?";
    state.setLive(running);
    ASSERT_TRUE(state.live()->running());
    const auto liveChanged = countEmits(state, &AppState::liveChanged);

    state.stopAnalysis();
    EXPECT_EQ(state.analysisGeneration, 5);
    EXPECT_TRUE(task.isCancelled());
    EXPECT_FALSE(state.analysisTask);
    EXPECT_EQ(state.live()->error, std::optional<std::string>("Stopped. Nothing was saved."));
    EXPECT_FALSE(state.live()->running());
    EXPECT_EQ(*liveChanged, 1);
}

// The 0.45 repeats the fair probability that sampleReport gives Yes, so row and report agree.
LoggedPrediction sampleRow(const std::string& question) {
    return LoggedPrediction::fromReport(sampleReport(question), 0.45);
}

// A document assigned while the data folder is read-only: `assign` sets a value and says whether
// the state holds it afterwards.
struct ReadOnlyCase {
    // The document's name exactly as it stands in the sentence: "today's picks" must give
    // "Couldn't save today's picks, so the latest change will be lost when Ondrika closes."
    const char* document;
    const char* file;
    std::function<bool(AppState&)> assign;
};

// The order is part of the result: the scenario turns a case's position into the tens of its
// number, and the message in the test below names 1 picks, 2 history and 3 log. A case that is
// added or moved needs that message changed with it.
std::vector<ReadOnlyCase> readOnlyCases() {
    return {
        {"today's picks", "daily-picks.json",
         [](AppState& state) {
             const std::vector<AnalysisReport> picks = {sampleReport("Will it rain in Lisbon on Friday?")};
             state.setPicks(picks);
             return state.picks() == picks;
         }},
        {"your analysis history", "analysis-history.json",
         [](AppState& state) {
             const std::vector<AnalysisReport> reports = {sampleReport("Will it rain in Lisbon on Friday?")};
             state.setReports(reports);
             return state.reports() == reports;
         }},
        {"your prediction log", "prediction-log.json",
         [](AppState& state) {
             const std::vector<LoggedPrediction> log = {sampleRow("Will it rain in Lisbon on Friday?")};
             state.setPredictionLog(log);
             return state.predictionLog() == log;
         }},
    };
}

// Builds the state on `folder`, makes the folder read-only and assigns each case's document. For
// each, the sentence must reach lastError once the saves are done (whether the document is written
// before its setter returns or after), the value must stay in memory and no file may appear; once
// the folder is writable again, the same value assigned again is written. Returns 0 when all
// held, else 10 × the case's number + what failed; as a forked scenario it reports through its
// result, 77 when the folder cannot be made read-only here.
int readOnlyScenario(const fs::path& folder, const std::function<bool(bool)>& makeReadOnly) {
    StateHarness harness;
    AppState::Options options = harness.options();
    options.dataFolder = folder;
    AppState state(std::move(options));
    state.setWallets({});  // the folder exists and takes a document before it turns read-only
    if (!makeReadOnly(true)) return 77;
    const std::vector<ReadOnlyCase> cases = readOnlyCases();
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const ReadOnlyCase& c = cases[index];
        // The second case has index 1 and so gets 20; a wrong sentence there returns 21 and a file
        // that appeared returns 23. With three cases the highest result is 34, well clear of the
        // 77 that means skipped.
        const int failed = 10 * static_cast<int>(index + 1);
        // Cleared for each case, so the sentence checked below must come from this case's save and
        // not from the one before.
        state.setLastError(std::nullopt);
        if (!c.assign(state)) return failed + 2;
        // No events are processed between this call and the check of lastError, so flushSaves must
        // deliver the failures as well as wait for the writes.
        state.flushSaves();
        if (state.lastError() != "Couldn't save " + std::string(c.document) +
                                     ", so the latest change will be lost when Ondrika closes.")
            return failed + 1;
        if (fs::exists(folder / c.file)) return failed + 3;
    }
    if (!makeReadOnly(false)) return 77;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        // A failed save must not be remembered as done. If it were, the value could be taken for
        // unchanged on this second assignment and skipped, and the file would still be missing.
        cases[index].assign(state);
        state.flushSaves();
        if (!fs::exists(folder / cases[index].file)) return 10 * static_cast<int>(index + 1) + 4;
    }
    return 0;
}

TEST(AppStateCore, ASaveIntoAReadOnlyFolderSaysWhatWasNotSaved) {
    testing::TempDir dir;
    const fs::path folder = dir / "data";
    std::optional<int> result;
    if (::geteuid() == 0) {
        // Permissions do not bind the superuser; a read-only mount does.
        result = testing::inPrivateTmpfs(folder, "", [&] {
            return readOnlyScenario(folder, [&](bool readOnly) {
                // MS_REMOUNT changes the flags of the mount already there and leaves its files in
                // place. Without MS_RDONLY the same call makes it writable again.
                const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
                return ::mount("none", folder.c_str(), nullptr, flags, nullptr) == 0;
            });
        });
        if (!result || *result == 77) GTEST_SKIP() << "no private read-only mount is allowed here";
    } else {
        result = readOnlyScenario(folder, [&](bool readOnly) {
            // Read and execute still let the state list and enter the folder; without write
            // permission no entry can be created, renamed or removed in it.
            fs::permissions(folder, readOnly ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
            return true;
        });
        // The scenario returns at its first failure, possibly with the folder still read-only, so
        // the permissions are given back here to let the temporary folder be cleaned up.
        fs::permissions(folder, fs::perms::owner_all);
    }
    EXPECT_EQ(*result, 0) << "tens: the case (1 picks, 2 history, 3 log); units: 1 wrong or no sentence, "
                             "2 value lost, 3 file written, 4 not written once the folder is writable again";
}

TEST(AppStateCore, AFailedBackgroundSaveReachesLastErrorThroughTheEventLoopToo) {
    testing::TempDir dir;
    const fs::path folder = dir / "data";
    // A plain file in the folder's place makes every save below it fail, for the superuser too, so
    // this test needs neither permissions nor a mount.
    writeFile(folder, "a file where the data folder should be");
    StateHarness harness;
    AppState::Options options = harness.options();
    options.dataFolder = folder;
    AppState state(std::move(options));
    const auto lastErrorChanged = countEmits(state, &AppState::lastErrorChanged);

    state.setPredictionLog({sampleRow("Will it rain in Lisbon on Friday?")});
    state.saves().flush();  // written (and failed) on the queue's thread, which then posts here
    // The write has failed by now, but the news waits in this thread's event queue: the signal
    // must not be emitted from the thread that saves. Only processEvents below lets it through.
    EXPECT_EQ(*lastErrorChanged, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(*lastErrorChanged, 1);
    EXPECT_EQ(state.lastError(),
              std::optional<std::string>(
                  "Couldn't save your prediction log, so the latest change will be lost when Ondrika closes."));
}

TEST(AppStateCore, TheStateGoingAwayRightAfterAnAssignmentLeavesTheNewestValueInEachFile) {
    StateHarness harness;
    const std::vector<AnalysisReport> reports = {sampleReport("Will it snow in Oslo on Monday?"),
                                                 sampleReport("Will it rain in Lisbon on Friday?")};
    std::vector<LoggedPrediction> log;
    for (int row = 0; row < 300; ++row) log.push_back(sampleRow("Will row " + std::to_string(row) + " settle Yes?"));
    {
        AppState state(harness.options());
        // Assigns the first row, then the first two, and so on up to all 300. Each value differs
        // from the last, so saves can pile up, and a shorter log written late would show in the
        // comparison at the end.
        for (std::size_t count = 1; count <= log.size(); ++count) {
            state.setPredictionLog(std::vector<LoggedPrediction>(log.begin(), log.begin() + count));
        }
        state.setReports({reports[0]});
        state.setReports(reports);
    }  // as the program's end does: the state goes with its saves perhaps still waiting
    AppState again(harness.options());
    EXPECT_EQ(again.reports(), reports);
    EXPECT_EQ(again.predictionLog(), log);
    EXPECT_FALSE(again.lastError());
}

// The file's identity and change time: a save replaces the file, so both change with any write.
std::pair<std::uint64_t, std::int64_t> fileStamp(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {0, 0};
    // Seconds and nanoseconds join in one number: 2 s and 5 ns give 2'000'000'005. The time is
    // compared as well because a file system may give a freed inode number to a new file.
    return {info.st_ino, info.st_ctim.tv_sec * 1'000'000'000 + info.st_ctim.tv_nsec};
}

TEST(AppStateCore, AssigningTheHistoryOrTheLogUnchangedWritesNothing) {
    StateHarness harness;
    {
        AppState state(harness.options());
        state.setReports({sampleReport("Will it rain in Lisbon on Friday?")});
        state.setPredictionLog({sampleRow("Will it rain in Lisbon on Friday?")});
    }
    const fs::path history = harness.folder / "analysis-history.json";
    const fs::path log = harness.folder / "prediction-log.json";
    const auto historyBefore = fileStamp(history);
    const auto logBefore = fileStamp(log);
    // A missing file has the stamp {0, 0}, and two missing files would compare equal below, so the
    // test first makes sure that both were written.
    ASSERT_NE(historyBefore.first, 0u);
    ASSERT_NE(logBefore.first, 0u);

    AppState state(harness.options());  // as every start, read back and assigned again as it is
    const auto reportsChanged = countEmits(state, &AppState::reportsChanged);
    state.setReports(std::vector<AnalysisReport>(state.reports()));
    state.setPredictionLog(std::vector<LoggedPrediction>(state.predictionLog()));
    state.flushSaves();

    EXPECT_EQ(*reportsChanged, 1);  // still published
    EXPECT_EQ(fileStamp(history), historyBefore);
    EXPECT_EQ(fileStamp(log), logBefore);
    EXPECT_FALSE(state.lastError());
}

// Records what it is handed instead of opening it.
class RecordingOpener final : public Opener {
public:
    std::vector<QUrl> opened;

protected:
    bool deliver(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
};

TEST(AppStateCore, PagesOpenOnlyWhenTheyAreWebAddresses) {
    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {
        {"https://polymarket.com/event/ohio-senate-election", true},
        {"HTTP://kalshi.com/markets/kxnbagame", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/file", false},
        {"https://", false},
        {"mailto:someone@example.org", false},
        {"", false},
    };
    StateHarness harness;
    RecordingOpener opener;
    AppState::Options options = harness.options();
    options.opener = &opener;
    AppState state(std::move(options));
    AppState withoutOpener(harness.options());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const QUrl url(QString::fromUtf8(c.address));
        // The opener collects addresses over all the cases, so each case is judged by growth: one
        // more for a web address, none for a refused one.
        const std::size_t before = opener.opened.size();
        EXPECT_EQ(state.openPage(url), c.opens);
        EXPECT_EQ(opener.opened.size(), before + (c.opens ? 1 : 0));
        // Without an opener even a web address must give false, so the result says whether the
        // page was handed on and not merely whether the address was fit.
        EXPECT_FALSE(withoutOpener.openPage(url));
    }
}

TEST(AppStateCore, APauseEndsWhenTheTimerReachesIt) {
    StateHarness harness;
    AppState state(harness.options());
    const TimePoint start = harness.clock.now();
    auto paused = state.pause(Seconds(60));
    // 59 of the 60 seconds must leave the pause waiting, and the one after must end it. Advancing
    // the timer also moves the harness's clock, as the last check shows, so no real time has to
    // pass.
    harness.timer->advance(Seconds(59));
    EXPECT_FALSE(paused.isReady());
    harness.timer->advance(Seconds(1));
    EXPECT_TRUE(finishes(paused));
    EXPECT_EQ(harness.clock.now(), start + std::chrono::seconds(60));
}

}  // namespace
}  // namespace ondrika
