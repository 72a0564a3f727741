/*
 * Drives the built-in model through download, pause, resume, deletion and idle shutdown, and
 * checks the published status against the files on disk and the requests the hub received. Most
 * tests pick the "tiny" model, start a transfer with refreshModelStatus or startModelDownload, and
 * wait for downloadTask to become empty. That only says the transfer is over, not how it went, so
 * the status is read afterwards. Tests that must act in mid-transfer set up the hub first, by
 * holding the file, cutting the reply short or slowing it down. The last two tests also run a
 * model server process.
 */
#include <signal.h>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <qcoro/qcorotask.h>

#include "app/state/ai_state.h"
#include "app/support/fake_timer.h"
#include "core/localai/model_downloader.h"

namespace ondrika {
namespace {

namespace fs = std::filesystem;
using Kind = ModelStatus::Kind;

class ModelManagement : public ::testing::Test, protected testing::AIState {
protected:
    ModelManagement() { withEngine(true); }

    // Every status the state publishes, in order.
    void record(AppState& state) {
        // The signal is only a cue: the status is read from the state when the slot runs. The
        // state is also the connection's context, so the connection ends with it. The list belongs
        // to the fixture and keeps growing, so a test that records several states has to clear it
        // between them.
        QObject::connect(&state, &AppState::modelStatusChanged, &state,
                         [this, &state] { statuses.push_back(state.modelStatus()); });
    }
    std::vector<Kind> kinds() const {
        std::vector<Kind> result;
        for (const auto& status : statuses) result.push_back(status.kind());
        return result;
    }
    static void pickTiny(AppState& state) {
        change(state, [](AppSettings& s) { s.builtInModelID = "tiny"; });
    }
    // Holds after a success, a failure or a pause alike, and at once if no download was started.
    // Callers therefore check the status next.
    bool downloadEnds(AppState& state) {
        return until([&] { return !state.downloadTask; });
    }
    fs::path partial() const { return ModelDownloader::partialURL(model, models()); }
    // Gives -1 while there is no partial file, so a test can poll it from before the first byte is
    // written without an exception.
    std::int64_t partialSize() const {
        std::error_code error;
        const auto size = fs::file_size(partial(), error);
        return error ? -1 : static_cast<std::int64_t>(size);
    }

    std::vector<ModelStatus> statuses;
};

TEST_F(ModelManagement, TooLittleMemoryAndNoPickedModelIsTooSmallAndDownloadsNothing) {
    // 4 GiB. The shift is done in 64 bits because 4 << 30 does not fit a 32-bit int.
    const auto state = makeState(std::uint64_t{4} << 30);
    QCoro::waitFor(state->refreshModelStatus(true));
    EXPECT_EQ(state->modelStatus(), ModelStatus::tooSmall());
    EXPECT_FALSE(state->downloadTask);
    EXPECT_TRUE(world.modelHub().requests().empty());
    // Nothing is picked by name either when the recommendation is not in the catalogue.
    const auto larger = makeState(std::uint64_t{16} << 30);
    QCoro::waitFor(larger->refreshModelStatus(true));
    EXPECT_EQ(larger->modelStatus(), ModelStatus::tooSmall());
}

// Both cases download the same file; only the engine's presence changes the final status, from
// ready to engineMissing. A missing engine therefore does not keep the model from being fetched.
TEST_F(ModelManagement, AMissingModelDownloadsOnceThenIsReadyOrMissesItsEngine) {
    struct Case {
        const char* name;
        bool engine;
        ModelStatus::Kind end;
    };
    const Case cases[] = {{"engine found", true, Kind::ready}, {"no engine", false, Kind::engineMissing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would find the model the first one downloaded and make no
        // request. The hub's records are reset as well, so the count of 1 below holds for each
        // case.
        fs::remove_all(dataFolder());
        world.modelHubServer().resetRecords();
        statuses.clear();
        withEngine(c.engine);
        const auto state = makeState();
        pickTiny(*state);
        // Recording starts after the model is picked, so index 0 below is the first status
        // published from here on.
        record(*state);
        // The hub keeps the file until the state has been seen downloading: the state then waits
        // for the transfer, and its reports reach the status before the end does.
        const auto file = holdModelFile(*state);
        QCoro::waitFor(state->refreshModelStatus(true));
        ASSERT_TRUE(file->waitForKept(1));
        EXPECT_EQ(state->modelStatus(), ModelStatus::downloading(model, 0));
        // Released only after the check above, since arriving bytes could move the status on from
        // 0.
        file->release();
        ASSERT_TRUE(downloadEnds(*state));

        // Guards the fixed indices and the size() - 2 below.
        ASSERT_GE(statuses.size(), 3u);
        EXPECT_EQ(statuses[0], ModelStatus::notInstalled(model));
        EXPECT_EQ(statuses[1], ModelStatus::downloading(model, 0));
        // The last entry is left out because it is the end status. With five entries, i takes 2
        // and 3.
        for (std::size_t i = 2; i + 1 < statuses.size(); ++i) EXPECT_EQ(statuses[i].kind(), Kind::downloading);
        // The last report (the whole file) is shown before the end.
        EXPECT_EQ(statuses[statuses.size() - 2], ModelStatus::downloading(model, model.sizeBytes));
        EXPECT_EQ(statuses.back().kind(), c.end);
        EXPECT_EQ(statuses.back().model(), model);
        EXPECT_EQ(world.modelHub().requests().size(), 1u);
        EXPECT_EQ(testing::readFile(models() / model.fileName()), modelBytes);

        // Found again on the next refresh, without another transfer.
        QCoro::waitFor(state->refreshModelStatus(true));
        EXPECT_EQ(state->modelStatus().kind(), c.end);
        EXPECT_EQ(world.modelHub().requests().size(), 1u);
    }
}

// A download needs both autoStart and a provider of automatic or builtIn. Automatic without
// autoStart stays notInstalled, and so does ollama with it.
TEST_F(ModelManagement, OnlyTheAutomaticAndBuiltInChoicesStartADownloadByThemselves) {
    struct Case {
        AIProviderChoice provider;
        bool autoStart;
        bool downloads;
    };
    const Case cases[] = {
        {AIProviderChoice::automatic, true, true},    {AIProviderChoice::builtIn, true, true},
        {AIProviderChoice::automatic, false, false},  {AIProviderChoice::ollama, true, false},
        {AIProviderChoice::claude, true, false},      {AIProviderChoice::off, true, false},
    };
    for (const auto& c : cases) {
        // The provider alone would not tell the two automatic rows apart.
        SCOPED_TRACE(std::string(rawValue(c.provider)) + (c.autoStart ? " auto-start" : ""));
        fs::remove_all(dataFolder());
        world.modelHubServer().resetRecords();
        const auto state = makeState();
        change(*state, [&](AppSettings& s) {
            s.builtInModelID = "tiny";
            s.provider = c.provider;
        });
        QCoro::waitFor(state->refreshModelStatus(c.autoStart));
        // In the rows without a download this returns at once, and the request count of 0 then
        // shows that nothing was fetched.
        ASSERT_TRUE(downloadEnds(*state));
        EXPECT_EQ(state->modelStatus().kind(), c.downloads ? Kind::ready : Kind::notInstalled);
        EXPECT_EQ(world.modelHub().requests().size(), c.downloads ? 1u : 0u);
    }
}

TEST_F(ModelManagement, TwoQuickStartsMakeOneDownload) {
    const auto state = makeState();
    pickTiny(*state);
    const auto file = holdModelFile(*state);  // the second start comes while the first is under way
    state->startModelDownload();
    state->startModelDownload();
    file->release();
    ASSERT_TRUE(downloadEnds(*state));
    EXPECT_EQ(state->modelStatus(), ModelStatus::ready(model));
    // The ready status alone would not prove the point, as two downloads could end in it too.
    EXPECT_EQ(world.modelHub().requests().size(), 1u);
}

// The settings move to another model while the first is still arriving. The status must go on
// naming the model being transferred, and the refresh must not start a second transfer.
TEST_F(ModelManagement, ARefreshWhileDownloadingChangesNothingEvenForAnotherModel) {
    LocalModel other = model;
    other.id = "other";
    other.url = world.modelHubServer().baseURL() + "/other/other.gguf";
    moreModels.push_back(other);
    const auto state = makeState();
    pickTiny(*state);
    const auto file = holdModelFile(*state);  // the download runs until the refresh has been looked at
    state->startModelDownload();
    ASSERT_EQ(state->modelStatus(), ModelStatus::downloading(model, 0));
    record(*state);
    change(*state, [](AppSettings& s) { s.builtInModelID = "other"; });
    QCoro::waitFor(state->refreshModelStatus(true));
    EXPECT_EQ(state->modelStatus().model(), model);
    EXPECT_EQ(state->modelStatus().kind(), Kind::downloading);
    file->release();
    ASSERT_TRUE(downloadEnds(*state));
    // Covers what was published from record on, including the end status after the release.
    for (const auto& status : statuses) EXPECT_EQ(status.model(), model);
    EXPECT_EQ(world.modelHubServer().requestCount(), 1u);
}

// The first start leaves half the file and a paused status; the second asks only for the rest.
TEST_F(ModelManagement, AFailedDownloadPausesWithTheDownloadersSentenceAndResumesWhereItStopped) {
    const std::int64_t half = model.sizeBytes / 2;
    world.modelHub().endAfter = half;  // the hub's reply ends halfway
    const auto state = makeState();
    pickTiny(*state);
    state->startModelDownload();
    ASSERT_TRUE(downloadEnds(*state));
    EXPECT_EQ(state->modelStatus(),
              ModelStatus::paused(model, "The download stopped before the whole file arrived. It will resume from "
                                         "where it stopped."));
    EXPECT_EQ(partialSize(), half);

    // The limit has to go before the second start, or that reply could be cut short as well.
    world.modelHub().endAfter.reset();
    state->startModelDownload();
    ASSERT_TRUE(downloadEnds(*state));
    EXPECT_EQ(state->modelStatus(), ModelStatus::ready(model));
    const auto requests = world.modelHub().requests();
    ASSERT_EQ(requests.size(), 2u);
    // Nothing was on disk at the first start, so it asked for the whole file.
    EXPECT_FALSE(requests[0].headers.contains("range"));
    // Byte offsets count from 0, so the number of bytes kept is also the offset of the first
    // missing one. With 500 bytes kept the header would be "bytes=500-", open-ended up to the end
    // of the file.
    EXPECT_EQ(requests[1].headers.at("range"), "bytes=" + std::to_string(half) + "-");
}

TEST_F(ModelManagement, PauseStopsTheTransferKeepsWhatArrivedAndTheNextStartResumesFromIt) {
    world.modelHub().pacing = std::chrono::milliseconds(1);  // a byte a millisecond: still under way
    const auto state = makeState();
    pickTiny(*state);
    state->pauseModelDownload();  // nothing to pause: nothing happens
    EXPECT_EQ(state->modelStatus(), ModelStatus::checking());
    state->startModelDownload();
    // Waits for bytes on disk, so that the pause lands inside the transfer and there is something
    // to resume from.
    ASSERT_TRUE(until([&] { return partialSize() >= 64; }));
    state->pauseModelDownload();
    ASSERT_TRUE(downloadEnds(*state));
    EXPECT_EQ(state->modelStatus(), ModelStatus::paused(model, "Download paused."));
    // Read only after the task has ended, because more bytes may arrive between the wait and the
    // stop. Hence at least 64 rather than exactly 64.
    const std::int64_t kept = partialSize();
    EXPECT_GE(kept, 64);
    EXPECT_LT(kept, model.sizeBytes);
    // The final name must not exist yet, or half a model could be taken for an installed one.
    EXPECT_FALSE(fs::exists(models() / model.fileName()));

    world.modelHub().pacing = std::chrono::milliseconds(0);
    state->startModelDownload();
    ASSERT_TRUE(downloadEnds(*state));
    EXPECT_EQ(state->modelStatus(), ModelStatus::ready(model));
    const auto requests = world.modelHub().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].headers.at("range"), "bytes=" + std::to_string(kept) + "-");
    // Comparing the content shows that the two parts were joined at the right place, which the
    // status does not.
    EXPECT_EQ(testing::readFile(models() / model.fileName()), modelBytes);
}

// Each report carries its download's number. The test keeps that number and sends a report with it
// once the download is over.
TEST_F(ModelManagement, AProgressReportPostedAfterTheEndIsDropped) {
    const auto state = makeState();
    pickTiny(*state);
    std::vector<std::pair<quint64, qint64>> reports;
    // With a direct connection the lambda runs inside the emit, in the emitting thread, so reports
    // are noted as they are sent and not when the event loop gets to them. The list is read only
    // after the download has ended.
    QObject::connect(state.get(), &AppState::modelDownloadProgressed, state.get(),
                     [&](quint64 download, qint64 received) { reports.emplace_back(download, received); },
                     Qt::DirectConnection);
    state->startModelDownload();
    ASSERT_TRUE(downloadEnds(*state));
    ASSERT_EQ(state->modelStatus(), ModelStatus::ready(model));
    // The first report (before the transfer) and the last (the whole file) were sent.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().second, 0);
    EXPECT_EQ(reports.back().second, model.sizeBytes);

    // One of that download's reports arriving now would put it back to downloading for good.
    Q_EMIT state->modelDownloadProgressed(reports.front().first, model.sizeBytes / 2);
    // A report delivered through the event queue has to be handled before the check; otherwise the
    // status would still be ready merely because nothing had run.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(state->modelStatus(), ModelStatus::ready(model));
    // And a refresh still works the status out.
    fs::remove(models() / model.fileName());
    QCoro::waitFor(state->refreshModelStatus(false));
    EXPECT_EQ(state->modelStatus(), ModelStatus::notInstalled(model));
}

TEST_F(ModelManagement, DeletingTheServedModelStopsTheServerFirstAndStartsNoDownload) {
    install(models());
    const auto state = makeState();
    pickTiny(*state);
    QCoro::waitFor(state->refreshModelStatus(true));
    ASSERT_EQ(state->modelStatus(), ModelStatus::ready(model));
    ASSERT_NO_THROW(state->runtime().ensureRunning(model));
    // Copied before the deletion, since the runtime no longer gives a pid afterwards.
    const std::optional<pid_t> server = state->runtime().serverPid();
    ASSERT_TRUE(server);

    QCoro::waitFor(state->deleteModel(model));
    EXPECT_FALSE(state->runtime().serverPid());
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that was not
    // yet waited for would still be found.
    EXPECT_NE(::kill(*server, 0), 0);  // ended and reaped: no child left
    EXPECT_NE(testing::readFile(models() / (model.fileName() + ".events")).find("term"), std::string::npos);
    EXPECT_FALSE(fs::exists(models() / model.fileName()));
    EXPECT_EQ(state->modelStatus(), ModelStatus::notInstalled(model));
    // The built-in model is still picked after the deletion, so a download starting by itself
    // would bring back the file just removed. No task and no request show that it did not.
    EXPECT_FALSE(state->downloadTask);
    EXPECT_TRUE(world.modelHub().requests().empty());
    // A file already gone is deleted silently.
    QCoro::waitFor(state->deleteModel(model));
    EXPECT_EQ(state->modelStatus(), ModelStatus::notInstalled(model));
}

// Time comes from a fake timer working on the fixture's clock, so the sixty seconds pass without
// waiting. The timer is put in place before the state is made.
TEST_F(ModelManagement, TheIdleCheckFirstComesSixtySecondsAfterLaunch) {
    install(models());
    const auto fake = std::make_shared<testing::FakeTimer>(&clock);
    timer = fake;
    const auto state = makeState();
    pickTiny(*state);
    change(*state, [](AppSettings& s) { s.backgroundWatch = false; });
    QCoro::waitFor(state->refreshModelStatus(true));
    ASSERT_NO_THROW(state->runtime().ensureRunning(model));
    ASSERT_TRUE(state->runtime().serverPid());
    // Any time unused counts as idle, so the first check stops it.
    state->runtime().setIdleTimeout(Seconds(0));

    QCoro::waitFor(state->launch());
    fake->advance(Seconds(59));
    QCoreApplication::processEvents();
    // Expected to run out: it gives a wrongly early check one real second to stop the server,
    // while the fake clock stands at 59.
    EXPECT_FALSE(until([&] { return !state->runtime().serverPid(); }, std::chrono::seconds(1)))
        << "no idle check before 60 s";
    // 59 + 1 reaches exactly 60 seconds. The stop may still take real time, so it is waited for.
    fake->advance(Seconds(1));
    EXPECT_TRUE(until([&] { return !state->runtime().serverPid(); })) << "the first idle check at 60 s stops it";
}

}  // namespace
}  // namespace ondrika
