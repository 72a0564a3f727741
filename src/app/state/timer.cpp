#include "app/state/timer.h"

#include <chrono>
#include <cmath>

#include <QtCore/QTimer>

namespace ondrika {

void QtTimer::after(Seconds delay, QObject* context, std::function<void()> callback) {
    const double milliseconds = std::ceil(std::max(0.0, delay.count()) * 1000.0);
    QTimer::singleShot(std::chrono::milliseconds(static_cast<long long>(milliseconds)), context, std::move(callback));
}

}  // namespace ondrika
