#pragma once

// The start and the run of a stand-in service on the session bus, for the programs that play a
// desktop service in the tests (the notification service, the tray's watcher).
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusVirtualObject>

namespace ondrika::testing {

// Ends with the test that started it, whatever way that one ends; serves the object that
// `make(bus, arguments)` returns at `path` and owns `service` on the session bus; says "ready" on
// standard output once it answers calls and runs until ended. `program` names it in its
// complaints (no session bus, the name or the path taken), which end it with status 1.
template <class Make>
int serveOnSessionBus(int argc, char** argv, const char* program, const QString& service, const QString& path,
                      Make make) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "%s: no session bus\n", program);
        return 1;
    }
    const std::unique_ptr<QDBusVirtualObject> object = make(bus, application.arguments());
    if (!bus.registerVirtualObject(path, object.get()) || !bus.registerService(service)) {
        std::fprintf(stderr, "%s: cannot own %s\n", program, qPrintable(service));
        return 1;
    }
    // Qt holds back the delivery of method calls on the session bus of the main thread until the
    // event loop runs, and hands the calls it held back to the objects only after it has resumed
    // delivery, so a call arriving in between would overtake them (a Calls answered before the
    // Notify that came first). Saying "ready" from the event loop, after the resumption queued
    // when the connection was made, means no call of the test is ever held back.
    QMetaObject::invokeMethod(
        &application,
        [] {
            std::printf("ready\n");
            std::fflush(stdout);
        },
        Qt::QueuedConnection);
    return QCoreApplication::exec();
}

}  // namespace ondrika::testing
