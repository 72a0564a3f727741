#include "app/design/warning_trap.h"

#include <QtCore/QtGlobal>

#include <mutex>
#include <vector>

namespace ondrika {

struct WarningTrap::State {
    QtMessageHandler previous = nullptr;
    QStringList warnings;
};

namespace {

// Warnings may come from any thread (QML loads components on worker threads too).
std::mutex trapsMutex;
std::vector<WarningTrap::State*>* traps = nullptr;  // innermost last

}  // namespace

static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message);

WarningTrap::WarningTrap() : state_(new State) {
    std::lock_guard lock(trapsMutex);
    if (!traps) traps = new std::vector<State*>;
    traps->push_back(state_);
    state_->previous = qInstallMessageHandler(collect);
}

WarningTrap::~WarningTrap() {
    {
        std::lock_guard lock(trapsMutex);
        qInstallMessageHandler(state_->previous);
        std::erase(*traps, state_);
    }
    delete state_;
}

QStringList WarningTrap::warnings() const {
    std::lock_guard lock(trapsMutex);
    return state_->warnings;
}

void WarningTrap::clear() {
    std::lock_guard lock(trapsMutex);
    state_->warnings.clear();
}

static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard lock(trapsMutex);
        if (traps && !traps->empty()) {
            auto* innermost = traps->back();
            if (type != QtDebugMsg && type != QtInfoMsg) innermost->warnings.append(message);
            previous = traps->front()->previous;
        }
    }
    // The outermost trap's predecessor prints; the inner ones' predecessors are traps.
    if (previous) previous(type, context, message);
}

}  // namespace ondrika
