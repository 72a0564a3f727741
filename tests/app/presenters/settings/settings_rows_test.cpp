// The AI status row's forms, the first-run sheet's texts, and the model picker's follow-up over
// the AI world: what each status shows and what the buttons start.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <vector>

#include "app/state/ai_state.h"
#include "app/presenters/settings/ai_status_row.h"
#include "app/presenters/settings/onboarding_texts.h"
#include "app/presenters/settings/settings_presenter.h"

namespace ondrika::testing {
namespace {

// Checks the settings and first-run presenters at two levels. The table tests pass ModelStatus
// values straight to AIStatusForms and OnboardingTexts, so they need no app state, and rowModel
// fills in just an id, a name and a size. The fixture tests build a state with makeState, hand it
// to a presenter through setState, press its buttons, then read back both the presenter and the
// state. Work that outlives a press is awaited with until, and the hub's request list tells
// whether a transfer was started.
LocalModel rowModel(std::int64_t bytes) {
    LocalModel model;
    model.id = "gemma-4-e4b";
    model.displayName = "Gemma 4 E4B";
    model.sizeBytes = bytes;
    return model;
}

TEST(AIStatusRow, EachStatusHasItsFormAndItsOneAction) {
    const LocalModel model = rowModel(8'589'934'592);
    const std::vector<std::filesystem::path> places = {"/opt/ondrika/llama-server", "/usr/local/bin/llama-server",
                                                       "/usr/bin/llama-server"};
    struct Case {
        ModelStatus status;
        const char* kind;
        std::string text;
        const char* action;
        const char* tint;
    };
    // An empty action means the row offers no button. The paused row shows the message carried by
    // the status itself, while the notInstalled and engineMissing texts are built from the
    // arguments given to form: the 16 GB of memory and the list of places, joined in order with
    // "or" before the last.
    const Case cases[] = {
        {ModelStatus::notInstalled(model), "notInstalled",
         "Ondrika AI · 8.6 GB one-time download, sized for this computer's 16 GB of memory.", "Download now", "text"},
        {ModelStatus::downloading(model, 1'000), "downloading", "Downloading Ondrika AI", "Pause", "text"},
        {ModelStatus::paused(model, "Download paused."), "paused", "Download paused.", "Resume download", "text"},
        {ModelStatus::ready(model), "ready",
         "Ondrika AI is ready. It runs on this computer and never sends your data anywhere.", "", "positive"},
        {ModelStatus::engineMissing(model), "engineMissing",
         "The AI engine llama-server isn't installed. Set ONDRIKA_LLAMA_SERVER to the program, or put it at "
         "/opt/ondrika/llama-server, /usr/local/bin/llama-server or /usr/bin/llama-server.",
         "", "caution"},
        {ModelStatus::checking(), "checking", "Checking Ondrika AI…", "", "muted"},
        {ModelStatus::tooSmall(), "tooSmall",
         "This computer has under 8 GB of memory, so Ondrika runs without the AI writer. The engine, picks and whale "
         "tracking all still work.",
         "", "muted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The third argument asks for the detailed form. It has to be true here, or the
        // downloading case would come back without its Pause action.
        const auto form = AIStatusForms::form(c.status, 16, true, places);
        EXPECT_EQ(form.kind, c.kind);
        EXPECT_EQ(form.text, c.text);
        EXPECT_EQ(form.action, c.action);
        EXPECT_EQ(form.tint, c.tint);
    }
    // Progress is handed over as exact byte counts, not as rounded text: received comes from the
    // status and total from the model's sizeBytes.
    const auto meter = AIStatusForms::form(ModelStatus::downloading(model, 1'000), 16, true, places);
    EXPECT_EQ(meter.received, 1'000);
    EXPECT_EQ(meter.total, 8'589'934'592);
}

TEST(AIStatusRow, SizesAreDecimalGigabytesAndPauseShowsOnlyWhenDetailed) {
    struct Case {
        std::int64_t bytes;
        const char* size;
    };
    // Sizes are divided by 10^9 and rounded to one decimal: 8,589,934,592 bytes is 8.59, shown as
    // 8.6 GB. Dividing by 2^30 would give 8.0 instead, so the first case tells the two units
    // apart.
    const Case cases[] = {{8'589'934'592, "8.6 GB"}, {7'940'000'000, "7.9 GB"}, {4'800'000'000, "4.8 GB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const auto form = AIStatusForms::form(ModelStatus::notInstalled(rowModel(c.bytes)), 8, false, {});
        // The separator in front pins the start of the number, so a longer figure that merely ends
        // in the same digits, such as 18.6 GB, would not match.
        EXPECT_NE(form.text.find(std::string("· ") + c.size + " one-time"), std::string::npos) << form.text;
    }
    const auto quiet = AIStatusForms::form(ModelStatus::downloading(rowModel(10), 1), 8, false, {});
    EXPECT_EQ(quiet.action, "");
}

TEST(Onboarding, TheTextsFollowTheStatusAndNeverPromiseADownloadThatCannotHappen) {
    const LocalModel model = rowModel(3'000'000'000);
    struct Case {
        ModelStatus status;
        bool done;
        const char* title;
        const char* footer;
    };
    const char* installing = "Your private AI is installing itself";
    const char* keepsDownloading = "You can start now. The AI keeps downloading in the background.";
    // Only ready counts as done. tooSmall and engineMissing get a footer that leaves downloading
    // out, while the remaining four statuses share one title and footer, even paused and checking.
    const Case cases[] = {
        {ModelStatus::ready(model), true, "Your private AI is ready", "All set."},
        {ModelStatus::tooSmall(), false, "Ondrika works without its built-in AI here", "You can start now."},
        {ModelStatus::engineMissing(model), false, "The built-in AI engine is missing", "You can start now."},
        {ModelStatus::downloading(model, 5), false, installing, keepsDownloading},
        {ModelStatus::notInstalled(model), false, installing, keepsDownloading},
        {ModelStatus::paused(model, "Download paused."), false, installing, keepsDownloading},
        {ModelStatus::checking(), false, installing, keepsDownloading},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(OnboardingTexts::done(c.status), c.done);
        EXPECT_EQ(OnboardingTexts::stepTitle(c.status), c.title);
        EXPECT_EQ(OnboardingTexts::footer(c.status), c.footer);
    }
}

// Inheriting from AIState lets the tests call its helpers and use its members, such as makeState,
// install and world, without a prefix. GoogleTest constructs a new fixture object for each test.
class SettingsModels : public ::testing::Test, public AIState {};

TEST_F(SettingsModels, StartSavesThatOnboardingIsDoneAndLowersTheSheet) {
    const auto state = makeState();
    state->setShowOnboarding(true);
    OnboardingPresenter sheet;
    sheet.setState(state.get());
    int texts = 0;
    // Connected after setState, so the counter covers just the status change below and not
    // anything announced while the sheet took its state.
    QObject::connect(&sheet, &OnboardingPresenter::textsChanged, &sheet, [&texts] { ++texts; });
    state->setModelStatus(ModelStatus::ready(model));
    EXPECT_EQ(texts, 1);
    EXPECT_TRUE(sheet.done());
    sheet.start();
    EXPECT_TRUE(state->settings().onboardingDone);
    EXPECT_FALSE(state->showOnboarding());
    // A second state built from scratch must read the flag back, which shows that start stored it
    // and did not merely change the settings in memory.
    EXPECT_TRUE(makeState()->settings().onboardingDone) << "saved";
}

TEST_F(SettingsModels, PickingAModelThatIsNotOnDiskShowsNotInstalledAndDownloadsNothing) {
    withEngine(true);
    LocalModel other = model;
    other.id = "tiny-2";
    // Keeps everything up to the last slash of the first model's url and swaps the file name, so
    // both models sit in the same folder but are different files.
    other.url = model.url.substr(0, model.url.rfind('/')) + "/tiny-2.gguf";
    moreModels = {other};
    install(models());  // the first model is there, the second is not
    const auto state = makeState();
    change(*state, [](AppSettings& s) { s.builtInModelID = "tiny"; });
    // Waiting here makes ready the known starting point, so the notInstalled seen later must come
    // from the pick.
    QCoro::waitFor(state->refreshModelStatus(false));
    ASSERT_EQ(state->modelStatus().kind(), ModelStatus::Kind::ready);

    SettingsPresenter presenter;
    presenter.setState(state.get());
    EXPECT_EQ(presenter.modelIndex(), 0);
    presenter.chooseModel(1);
    EXPECT_EQ(state->settings().builtInModelID, "tiny-2");
    // The chosen id is in the settings as soon as chooseModel returns, but the status follows
    // later, so it is polled for.
    ASSERT_TRUE(until([&] { return state->modelStatus().kind() == ModelStatus::Kind::notInstalled; }));
    EXPECT_EQ(state->modelStatus().model()->id, "tiny-2");
    EXPECT_FALSE(state->downloadTask);
    EXPECT_TRUE(world.modelHub().requests().empty());
    EXPECT_EQ(presenter.modelIndex(), 1);

    // This row is created after the status has settled, so it must read the current status when it
    // takes the state, not wait for the next change.
    AIStatusRowPresenter row;
    row.setState(state.get());
    row.setDetailed(true);
    EXPECT_EQ(row.action(), "Download now");
}

TEST_F(SettingsModels, DeleteEndsWithItsSignalAndTheButtonGoes) {
    withEngine(true);
    install(models());
    const auto state = makeState();
    change(*state, [](AppSettings& s) { s.builtInModelID = "tiny"; });
    QCoro::waitFor(state->refreshModelStatus(false));
    SettingsPresenter presenter;
    presenter.setState(state.get());
    // The title doubles as the sign that there is something to delete: it is filled while the
    // model is installed and empty once it has gone.
    ASSERT_FALSE(presenter.deleteModelTitle().isEmpty());
    int finished = 0;
    QObject::connect(&presenter, &SettingsPresenter::deleteFinished, &presenter, [&finished] { ++finished; });
    // The removal may end before the press returns on a fast disk, so the busy state is read from
    // what the presenter announced rather than looked at once afterwards.
    std::vector<bool> announced;
    QObject::connect(&presenter, &SettingsPresenter::deletingChanged, &presenter,
                     [&] { announced.push_back(presenter.deleting()); });
    presenter.deleteModel();
    presenter.deleteModel();  // a second press, while it runs or once it is done, does nothing more
    ASSERT_TRUE(until([&] { return finished > 0; }));
    EXPECT_EQ(finished, 1);
    // One removal announces busy once and idle once. A second press that started another removal
    // would add entries to this list.
    EXPECT_EQ(announced, (std::vector<bool>{true, false}));
    EXPECT_FALSE(presenter.deleting());
    EXPECT_EQ(state->modelStatus().kind(), ModelStatus::Kind::notInstalled);
    EXPECT_TRUE(presenter.deleteModelTitle().isEmpty());
    // The deleted model is still the chosen one, so this also shows that a missing chosen model is
    // not fetched again by itself.
    EXPECT_TRUE(world.modelHub().requests().empty()) << "no download started";
}

TEST_F(SettingsModels, DownloadPauseAndResumeGoThroughTheRow) {
    withEngine(true);
    const auto state = makeState();
    change(*state, [](AppSettings& s) { s.builtInModelID = "tiny"; });
    QCoro::waitFor(state->refreshModelStatus(false));
    AIStatusRowPresenter row;
    row.setState(state.get());
    ASSERT_EQ(row.kind(), "notInstalled");
    // No byte comes until the row has been seen downloading twice and paused in between.
    const auto file = holdModelFile(*state);
    // act carries out whatever action the row currently offers, so the same call downloads, pauses
    // or resumes depending on the status.
    row.act();
    EXPECT_EQ(row.kind(), "downloading") << "at once, before any byte";
    EXPECT_EQ(row.action(), "") << "not detailed: no Pause";
    row.act();
    EXPECT_TRUE(state->downloadTask.has_value()) << "nothing to do without Pause";
    row.setDetailed(true);
    EXPECT_EQ(row.action(), "Pause");
    // Without this wait the pause could land before the hub had received the first request, and
    // the count of two at the end would not be certain.
    ASSERT_TRUE(file->waitForKept(1)) << "the transfer is at the hub when it is paused";
    row.act();
    // Pausing ends the task some time after act returns, so the paused form is read only once
    // downloadTask is empty.
    ASSERT_TRUE(until([&] { return !state->downloadTask; }));
    EXPECT_EQ(row.kind(), "paused");
    EXPECT_EQ(row.action(), "Resume download");
    row.act();
    EXPECT_EQ(row.kind(), "downloading");
    // The file is held until here so that the resumed download can be seen running. Once released,
    // the transfer can complete and the task ends with the model ready.
    file->release();
    ASSERT_TRUE(until([&] { return !state->downloadTask; }));
    EXPECT_EQ(row.kind(), "ready");
    EXPECT_EQ(world.modelHub().requests().size(), 2u) << "the paused transfer, then the resumed one";
}

}  // namespace
}  // namespace ondrika::testing
