#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include <QtCore/QDeadlineTimer>

#include "app/state/ai_world.h"
#include "app/state/app_state.h"
#include "app/support/event_loop_wait.h"
#include "support/fakes.h"
#include "support/request_hold.h"

namespace ondrika {

// Failures show a status by its case, model and payload rather than its bytes.
inline void PrintTo(const ModelStatus& status, std::ostream* out) {
    *out << static_cast<int>(status.kind()) << " \"" << status.shortText() << "\"";
    if (status.model()) *out << " of " << status.model()->id;
    *out << " at " << status.receivedBytes() << " bytes";
    if (!status.message().empty()) *out << ": " << status.message();
}

}  // namespace ondrika

namespace ondrika::testing {

// An application state over the AI world: its data folder in the world's temporary folder, the
// world's addresses, a catalogue of the world's one small model, and a computer of the given memory.
struct AIState : AIWorld {
    std::unique_ptr<AppState> makeState(std::uint64_t memoryBytes = std::uint64_t{16} << 30) {
        AppState::Options options;
        options.dataFolder = dataFolder();
        options.endpoints = world.endpoints();
        options.http = world.http();
        options.secrets = secrets;
        options.clock = clock;
        options.locale = QLocale::c();
        options.catalogue = std::vector<LocalModel>{model};
        options.catalogue->insert(options.catalogue->end(), moreModels.begin(), moreModels.end());
        options.hardware = ModelCatalog::Hardware::withMemory(memoryBytes);
        options.timer = timer;
        return std::make_unique<AppState>(std::move(options));
    }
    // The state's settings with these changes, assigned as the settings window does.
    static void change(AppState& state, const std::function<void(AppSettings&)>& edit) {
        AppSettings settings = state.settings();
        edit(settings);
        state.setSettings(std::move(settings));
    }
    std::filesystem::path dataFolder() const { return folder.path() / "data"; }
    std::filesystem::path models() const { return dataFolder() / "models"; }

    // Runs the event loop until `done` holds (true) or a generous time has passed (false).
    static bool until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const QDeadlineTimer deadline(std::chrono::duration_cast<std::chrono::milliseconds>(limit));
        while (!done()) {
            if (deadline.hasExpired()) return false;
            awaitEvents();
        }
        return true;
    }

    // The hub's answer for the world's model file, kept unsent until the test releases it: a
    // download stays under way for as long as the test looks at it. Made after the state whose
    // download it holds up: when it goes, a download that a test stopping early left held is let
    // go and ends while that state is still there.
    class HeldModelFile {
    public:
        HeldModelFile(FakeHTTPServer& hub, const AppState& state)
            : hold_(hub.hold(FakeHub::tinyPath)), state_(state) {}
        ~HeldModelFile() {
            hold_->release();
            until([this] { return !state_.downloadTask; });
        }
        HeldModelFile(const HeldModelFile&) = delete;
        HeldModelFile& operator=(const HeldModelFile&) = delete;

        RequestHold* operator->() const { return hold_.get(); }

    private:
        std::shared_ptr<RequestHold> hold_;
        const AppState& state_;
    };
    HeldModelFile holdModelFile(const AppState& state) { return HeldModelFile(world.modelHubServer(), state); }

    std::vector<LocalModel> moreModels;  // in the catalogue after the world's model
    std::shared_ptr<InMemoryKeychain> secrets = std::make_shared<InMemoryKeychain>();
    FakeClock clock{std::chrono::system_clock::now()};
    // The loops' waits, when a test sets one; none: Qt's timers.
    std::shared_ptr<Timer> timer;
};

}  // namespace ondrika::testing
