#pragma once

#include <QtCore/QBasicTimer>
#include <QtCore/QObject>
#include <QtQml/QQmlIncubationController>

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

protected:
    void incubatingObjectCountChanged(int count) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer timer_;
};

}  // namespace ondrika
