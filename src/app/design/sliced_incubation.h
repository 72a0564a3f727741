#pragma once

#include <QtCore/QBasicTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlIncubationController>
#include <QtQuick/QQuickWindow>

namespace ondrika {

// Builds what a QML engine makes asynchronously (cells a grid builds ahead, an asynchronous
// Loader's item) in short slices between the window's frames: at most `slice` milliseconds of
// building, then `gap` milliseconds for input and frames, while anything is left to build, and no
// timer at all while nothing is. A window's own controller builds for up to 10 ms at a time, which
// the frame that falls due meanwhile waits for.
class SlicedIncubation : public QObject, public QQmlIncubationController {
public:
    static constexpr int slice = 2;  // milliseconds of building in one go
    static constexpr int gap = 2;    // milliseconds between slices

    explicit SlicedIncubation(QObject* parent = nullptr) : QObject(parent) {}

    // Whether a slice is due: something waits to be built.
    bool building() const { return timer_.isActive(); }

    // Building leaves garbage in the engine's heap (the contexts, wrappers and strings of what was
    // built). Left to the engine, it is collected all at once, the whole heap walked, when an
    // allocation finds the heap full: often in the middle of a frame, such as a key's that brings
    // a screen's cards back. Given a window, the garbage of a run of building is collected instead
    // right after that window's next frame, where the most time lies before the one after it; at
    // most once every `collectEvery` milliseconds, so that the engine seldom finds its heap full
    // in between.
    static constexpr int collectEvery = 1000;
    void collectAfterFramesOf(QQuickWindow* window) { window_ = window; }

protected:
    void incubatingObjectCountChanged(int count) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void builtAll();
    void collectAfterFrame();

    QBasicTimer timer_;
    QPointer<QQuickWindow> window_;
    QPointer<QQmlEngine> building_;
    bool collectionDue_ = false;
    QElapsedTimer sinceCollection_;
};

}  // namespace ondrika
