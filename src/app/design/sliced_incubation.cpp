#include "app/design/sliced_incubation.h"

#include <QtCore/QTimerEvent>

namespace ondrika {

void SlicedIncubation::incubatingObjectCountChanged(int count) {
    if (count > 0 && !timer_.isActive()) timer_.start(gap, Qt::PreciseTimer, this);
    if (count == 0) timer_.stop();
}

void SlicedIncubation::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    incubateFor(slice);
    if (incubatingObjectCount() == 0) timer_.stop();
}

}  // namespace ondrika
