#include "app/state/workers.h"

#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <algorithm>

namespace ondrika {
namespace {

struct Workers : QThreadPool {
    Workers() { setMaxThreadCount(std::max(QThread::idealThreadCount(), fewestWorkers)); }
};

}  // namespace

QThreadPool& workers() {
    static Workers pool;
    return pool;
}

}  // namespace ondrika
