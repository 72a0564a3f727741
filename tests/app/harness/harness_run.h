#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>

#include <qcoro/qcorotask.h>

#include "app/harness/snapshots.h"
#include "app/support/fake_timer.h"
#include "app/support/fixture_state.h"
#include "support/fakes.h"
#include "support/fixtures.h"

namespace ondrika::testing {

// The harness over a state on a copy of a sample data folder, in this process: its pauses wait
// on a fake timer the test moves on, its clock is a fake the test may move further, its lines
// are kept, and its end is only noted.
struct HarnessRun {
    FixtureState fixture;
    FakeClock clock{FixtureState::now};
    std::shared_ptr<FakeTimer> timer = std::make_shared<FakeTimer>(&clock);
    std::vector<std::string> lines;
    std::vector<bool> ends;  // each end asked for: whether it stopped the runtime first
    std::optional<TimePoint> endedAt;  // the harness's time at the last end
    std::unique_ptr<Snapshots> harness;
    std::optional<QCoro::Task<>> task;

    HarnessRun(const QString& sample, Snapshots::Environment environment) : fixture(sample) {
        Snapshots::Options options;
        options.environment = std::move(environment);
        options.clock = clock;
        options.timer = timer;
        options.write = [this](const std::string& line) { lines.push_back(line); };
        options.end = [this](bool stopRuntime) {
            ends.push_back(stopRuntime);
            endedAt = clock.now();
        };
        harness = std::make_unique<Snapshots>(fixture.state(), std::move(options));
    }
    ~HarnessRun() { FixtureState::settleWork(); }

    AppState& state() const { return fixture.state(); }

    void start() { task.emplace(harness->run()); }
    bool finished() const { return task && task->isReady(); }

    // Moves the harness's time on a second at a time, letting the state's own work (requests,
    // worker threads) run between, until the run has finished or `limit` has passed.
    bool runToEnd(Seconds limit = std::chrono::seconds(1200)) {
        for (Seconds moved{0}; !finished() && moved < limit; moved += std::chrono::seconds(1)) {
            FixtureState::settleWork();
            timer->advance(std::chrono::seconds(1));
        }
        FixtureState::settleWork();
        return finished();
    }

    // The lines written, without their line feeds.
    std::vector<std::string> written() const {
        std::vector<std::string> texts;
        for (const std::string& line : lines) texts.push_back(line.substr(0, line.size() - (line.ends_with('\n') ? 1 : 0)));
        return texts;
    }
};

// The files in `folder`, by name, sorted; none when it does not exist.
inline std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The size in pixels of the picture in `file`; empty when there is none.
inline QSize imageSize(const std::filesystem::path& file) { return QImage(QString::fromStdString(file.string())).size(); }

}  // namespace ondrika::testing
