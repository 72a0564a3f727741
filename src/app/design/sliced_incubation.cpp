#include "app/design/sliced_incubation.h"

#include <QtCore/QTimerEvent>

namespace ondrika {

void SlicedIncubation::incubatingObjectCountChanged(int count) {
    // Told only by an engine that has this controller (engine() is unsafe to call once it gave it
    // up): the engine whose building's garbage is collected.
    if (count > 0) building_ = engine();
    if (count > 0 && !timer_.isActive()) timer_.start(gap, Qt::PreciseTimer, this);
    if (count == 0) {
        timer_.stop();
        builtAll();
    }
}

void SlicedIncubation::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    incubateFor(slice);
    if (incubatingObjectCount() == 0) timer_.stop();
}

void SlicedIncubation::builtAll() {
    if (!window_ || collectionDue_) return;
    if (sinceCollection_.isValid() && sinceCollection_.elapsed() < collectEvery) return;
    collectionDue_ = true;
    // Queued: after the frame is drawn and shown, on this thread, whichever thread draws it.
    connect(window_, &QQuickWindow::afterRendering, this, &SlicedIncubation::collectAfterFrame,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void SlicedIncubation::collectAfterFrame() {
    collectionDue_ = false;
    // An engine that gave this controller up, or that is building again since (whose own end asks
    // again), is left as it is.
    if (!building_ || building_->incubationController() != this || incubatingObjectCount() > 0) return;
    sinceCollection_.start();
    building_->collectGarbage();
}

}  // namespace ondrika
