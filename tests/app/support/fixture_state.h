#pragma once

#include <QtCore/QString>

#include <filesystem>
#include <memory>

#include "app/shell/shell.h"
#include "app/state/app_state.h"
#include "support/fake_world.h"
#include "support/fakes.h"
#include "support/fixtures.h"

namespace ondrika::testing {

// The application's state as a screen sees it, over a temporary copy of one of the data folders
// in tests/fixtures/app ("fresh", "busy", "connected"): the secrets in the folder's
// "keychain.json" (account -> secret, never copied into the folder) seeded into an in-memory
// keyring, a clock fixed at `now`, an article pacer that keeps its spacing in its own time without
// waiting for it, and every outside service at an in-process fake world. The shell over it counts
// its launches. Pages the state opens go to `opener` when one is given.
class FixtureState {
public:
    static inline const TimePoint now = std::chrono::sys_days{std::chrono::December / 1 / 2026} + std::chrono::hours(12);

    explicit FixtureState(const QString& fixture, Opener* opener = nullptr);
    ~FixtureState();
    FixtureState(const FixtureState&) = delete;
    FixtureState& operator=(const FixtureState&) = delete;

    static std::filesystem::path fixtureFolder(const QString& fixture);

    AppState& state() const { return *state_; }
    Shell& shell() const { return *shell_; }
    FakeWorld& world() { return world_; }
    InMemoryKeychain& keychain() const { return *keychain_; }
    const std::filesystem::path& dataFolder() const { return folder_.path(); }
    // How often the shell has started the launch sequence.
    int launches() const { return launches_; }
    // Lets every worker finish and every task it resumes run to its end: a test that started an
    // analysis calls it before the state goes.
    static void settleWork();

private:
    TempDir folder_;
    FakeWorld world_;
    FakeClock clock_{now};
    // The pacer's time stands apart from the state's: each search takes its turn at once.
    FakeClock pacerClock_{now};
    FakeSleeper pacerSleeper_;
    ArticlePacer pacer_{pacerClock_, pacerSleeper_};
    std::shared_ptr<InMemoryKeychain> keychain_ = std::make_shared<InMemoryKeychain>();
    std::unique_ptr<AppState> state_;
    std::unique_ptr<Shell> shell_;
    int launches_ = 0;
};

}  // namespace ondrika::testing
