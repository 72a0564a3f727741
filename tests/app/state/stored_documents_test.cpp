// The sample data folders of tests/fixtures/app, read by the state as the program reads its data
// folder and written back by another state through its own setters: every document the program
// wrote comes back byte for byte, so a key the writer names and the reader does not (or the other
// way round) shows.
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "app/state/research.h"
#include "app/support/state_harness.h"

namespace ondrika {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::StateHarness;

const fs::path kSamples = fs::path(ONDRIKA_FIXTURES_DIR) / "app";

// How each document the state keeps is handed from the state that read it to the one that writes it.
using HandOver = std::function<void(const AppState& from, AppState& to)>;

const std::map<std::string, HandOver>& handOvers() {
    static const std::map<std::string, HandOver> table{
        {StoreKey::settings, [](const AppState& from, AppState& to) { to.setSettings(from.settings()); }},
        {StoreKey::reports, [](const AppState& from, AppState& to) { to.setReports(from.reports()); }},
        {StoreKey::picks, [](const AppState& from, AppState& to) { to.setPicks(from.picks()); }},
        {PaperLedger::storeKey, [](const AppState& from, AppState& to) { to.setLedger(from.ledger()); }},
        {StoreKey::wallets, [](const AppState& from, AppState& to) { to.setWallets(from.wallets()); }},
        {kEngineParamsKey, [](const AppState& from, AppState& to) { to.setEngineParams(from.engineParams()); }},
        {Backtest::storeKey, [](const AppState& from, AppState& to) { to.setBacktest(from.backtest()); }},
        {PredictionLog::storeKey,
         [](const AppState& from, AppState& to) { to.setPredictionLog(from.predictionLog()); }},
        {Research::storeKey, [](const AppState& from, AppState& to) { to.setResearch(from.research()); }},
        {CopyRules::storeKey, [](const AppState& from, AppState& to) { to.setCopyRules(from.copyRules()); }},
        {CopyLog::storeKey, [](const AppState& from, AppState& to) { to.setCopyLog(from.copyLog()); }},
        {RedeemJournal::storeKey,
         [](const AppState& from, AppState& to) { to.setRedeemJournal(from.redeemJournal()); }},
    };
    return table;
}

// The stored documents of a sample folder: its *.json files but the keyring's secrets, which a test
// seeds into a keyring in memory and the program never keeps in its folder.
std::vector<fs::path> documentsIn(const fs::path& folder) {
    std::vector<fs::path> documents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json" && entry.path().filename() != "keychain.json") {
            documents.push_back(entry.path());
        }
    }
    return documents;
}

// The samples' settings are written by hand with only the keys the sample needs, and the program
// writes every key of its settings: the written document must hold each stored key with its value.
bool writtenByHand(const fs::path& document) { return document.stem() == StoreKey::settings; }

// Empty when every member of `stored` is in `written` with the same value, else the first that is not.
std::string firstMissing(const std::string& written, const std::string& stored) {
    const JsonDocument writtenDocument = json::parse(written);
    const JsonDocument storedDocument = json::parse(stored);
    for (const auto& [key, value] : storedDocument.root().members()) {
        const auto kept = writtenDocument.root().member(key);
        if (!kept) return std::string(key) + " is not written";
        if (kept->toJson() != value.toJson()) return std::string(key) + " is written as " + kept->toJson().dump();
    }
    return {};
}

// Empty when `written` is `stored`, else where they part: the first line that differs in each.
std::string firstDifference(const std::string& written, const std::string& stored) {
    if (written == stored) return {};
    std::size_t at = 0;
    std::size_t line = 1;
    while (at < written.size() && at < stored.size() && written[at] == stored[at]) {
        if (written[at] == '\n') ++line;
        ++at;
    }
    const auto lineAround = [at](const std::string& text) {
        const std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
        return text.substr(from, text.find('\n', at) - from);
    };
    return "line " + std::to_string(line) + ": written \"" + lineAround(written) + "\", stored \"" +
           lineAround(stored) + "\"";
}

TEST(StoredDocuments, EverySampleFolderIsWrittenBackByteForByte) {
    std::size_t compared = 0;
    for (const auto& sample : fs::directory_iterator(kSamples)) {
        if (!sample.is_directory()) continue;
        SCOPED_TRACE(sample.path().filename().string());
        StateHarness reading;
        const auto documents = documentsIn(sample.path());
        for (const fs::path& document : documents) fs::copy_file(document, reading.folder / document.filename().string());

        StateHarness writing;
        {
            const AppState from(reading.options());
            ASSERT_FALSE(from.lastError()) << *from.lastError();
            AppState to(writing.options());
            for (const fs::path& document : documents) {
                const auto handOver = handOvers().find(document.stem().string());
                if (handOver == handOvers().end()) {
                    ADD_FAILURE() << document << " is no document the state keeps";
                    continue;
                }
                handOver->second(from, to);
            }
            to.flushSaves();
            ASSERT_FALSE(to.lastError()) << *to.lastError();
            testing::letWorkFinish();
        }
        for (const fs::path& document : documents) {
            SCOPED_TRACE(document.filename().string());
            const std::string written = readFile(writing.folder / document.filename().string());
            if (writtenByHand(document)) EXPECT_EQ(firstMissing(written, readFile(document)), "");
            else EXPECT_EQ(firstDifference(written, readFile(document)), "");
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u);
}

// The reports the screen tests put first in the history are kept one to a file beside the busy
// folder's documents; the program writes each as it writes any report.
TEST(StoredDocuments, TheSampleReportsAreWrittenBackByteForByte) {
    testing::TempDir folder;
    LocalStore store(folder.path());
    std::size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(kSamples / "busy" / "reports")) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string stored = readFile(entry.path());
        store.save(entry.path().stem().string(), toJson(analysisReportFromJson(json::parse(stored))));
        EXPECT_EQ(firstDifference(readFile(store.fileFor(entry.path().stem().string())), stored), "");
        ++compared;
    }
    EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace ondrika
