#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <qcoro/qcorotask.h>

#include "app/state/navigation.h"
#include "app/state/timer.h"
#include "core/analysis/analysis_report.h"
#include "core/util/borrowed.h"
#include "core/util/clock.h"

class QQmlEngine;

namespace ondrika {

class AppState;
class Shell;

// The developer harness: drives the finished program from its environment and then ends it.
//   ONDRIKA_SCREENS=<folder>   the six main screens and up to three stored analyses to PNG;
//   ONDRIKA_ANALYSE=<question> with ONDRIKA_OUT=<folder>: one question asked headless, its
//                              report.json, summary.txt and result.png;
//   ONDRIKA_SNAPSHOTS=<folder> the four settings tabs and the buy panel to PNG.
// The first two make the QA run (either or both halves), which goes first; the snapshot set only
// runs without them. A variable counts as set whatever its value, and folders are used as given.
// Every event is one line on standard error, "snapshots: ..." or "qa: ...", and the harness
// prints nothing else. Its pauses go through the timer it is given, so a test steps them.
//
// Renders build their screens afresh over a shell of the harness's own, in a QML engine of its
// own, in windows that are never shown, at one pixel per point.
class Snapshots final : public QObject {

public:
    using Environment = std::map<std::string, std::string>;

    struct Options {
        Environment environment;
        // Where the QA run's elapsed time is read; the program's counts monotonic time.
        Borrowed<Clock> clock = SystemClock::shared();
        std::shared_ptr<Timer> timer;
        // Writes one whole line (its line feed included) to standard error.
        std::function<void(const std::string& line)> write;
        // Ends the process with status 0; with `stopRuntime`, after the bounded stop of the
        // built-in AI's runtime. The program's never returns.
        std::function<void(bool stopRuntime)> end;
    };

    Snapshots(AppState& state, Options options, QObject* parent = nullptr);
    ~Snapshots() override;

    // For the program, at the main window's first showing: reads the process environment and,
    // when a variable of the harness is set, starts it over `state` for the rest of the process
    // with standard error, Qt's timers, a monotonic clock and an end that exits with status 0.
    // Otherwise returns at once and leaves no trace.
    static void start(AppState& state);
    // The harness's variables that the process environment sets, name to value, byte for byte.
    static Environment processEnvironment();

    // The dispatch: the QA run, else the snapshot set, else nothing (finishes at once). Either run
    // ends through `end`.
    QCoro::Task<> run();

    // ---- What the runs decide, for their tests
    // The stored analysis the buy panel is pictured for: the first, newest first, of a binary
    // Polymarket market; none when there is none.
    static std::optional<AnalysisReport> buyReport(const std::vector<AnalysisReport>& reports);
    // "summary.txt": the query as given, the whole seconds waited, the live analysis's error
    // ("none" without one) and its offered markets' questions as a bracketed list of quoted texts
    // (quotes and backslashes escaped), each line ended by a line feed.
    static std::string summary(const std::string& query, std::int64_t seconds, const std::optional<LiveAnalysis>& live);

private:
    struct Screen {
        const char* name;
        Route route;
        Seconds pause;
    };

    // Coroutines: every argument is taken by value, as they outlive the caller's temporaries.
    QCoro::Task<> snapshotSet(std::string folder);
    QCoro::Task<> qa();
    QCoro::Task<> screensHalf(std::string folder);
    QCoro::Task<> analysisHalf(std::string question, std::string folder);
    QCoro::Task<> waitForMarkets();
    QCoro::Task<> pause(Seconds delay);

    // The snapshot set's render: at once, to `name` in the snapshot folder, reported either way.
    void setShot(const QUrl& source, QSize size, const QVariantMap& properties, const std::string& folder,
                 const std::string& name);
    // The QA run's render: the screen is built, stays 3 s, then is captured to `path`; "qa: wrote"
    // only once the file is written, "qa: " and the reason otherwise.
    QCoro::Task<> qaShot(QUrl source, QSize size, std::string path);

    void log(const std::string& prefix, const std::string& text) const;
    bool has(const char* name) const;
    std::string value(const char* name) const;
    QQmlEngine& engine();

    AppState& state_;
    Options options_;
    std::unique_ptr<Shell> shell_;
    std::unique_ptr<QQmlEngine> engine_;
};

}  // namespace ondrika
