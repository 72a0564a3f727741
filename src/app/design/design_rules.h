#pragma once

#include <QtCore/QVariantList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace ondrika {

// A spring as the SpringAnimation parameters that move like it (Motion.snappy, Motion.gentle):
//   SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: Motion.snappy.epsilon }
class SpringCurve : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Springs are made by DesignRules.spring")
    Q_PROPERTY(double spring MEMBER spring_ CONSTANT)
    Q_PROPERTY(double damping MEMBER damping_ CONSTANT)
    Q_PROPERTY(double epsilon MEMBER epsilon_ CONSTANT)

public:
    SpringCurve(double response, double dampingFraction);

private:
    double spring_ = 0;
    double damping_ = 0;
    double epsilon_ = 0.001;
};

// A timing curve of a fixed duration (Motion.draw):
//   NumberAnimation { duration: Motion.draw.duration; easing.type: Easing.Bezier; easing.bezierCurve: Motion.draw.bezierCurve }
class TimingCurve : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Timing curves are made by DesignRules.drawCurve")
    Q_PROPERTY(int duration MEMBER duration_ CONSTANT)
    Q_PROPERTY(QVariantList bezierCurve MEMBER bezierCurve_ CONSTANT)

public:
    TimingCurve(int milliseconds, QVariantList bezierCurve);

private:
    int duration_ = 0;
    QVariantList bezierCurve_;
};

// The design kit's arithmetic (motion_rules.h, layout_rules.h) as the QML pieces call it.
class DesignRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DesignRules(QObject* parent = nullptr);

    // A spring of this response (seconds) and damping fraction; the caller's engine owns it.
    Q_INVOKABLE static ondrika::SpringCurve* spring(double response, double dampingFraction);
    // The curve of bars, rings and numbers drawn in for the first time.
    Q_INVOKABLE static ondrika::TimingCurve* drawCurve();
    Q_INVOKABLE static double revealDelay(int index, double step);
    Q_INVOKABLE static double sweepOffset(double seconds, double period, double windowX);
    Q_INVOKABLE static double shimmerBandWidth(double contentWidth);
    Q_INVOKABLE static double shimmerBandOffset(double seconds, double contentWidth);
    Q_INVOKABLE static double pulsePhase(double seconds, bool reduceMotion);
    Q_INVOKABLE static double pulseFrameSide(double size);
    Q_INVOKABLE static double pulseRingDiameter(double size, double phase);
    Q_INVOKABLE static double pulseRingOpacity(double phase, bool reduceMotion);
    Q_INVOKABLE static double dotLevel(double seconds, int index, bool reduceMotion);
    Q_INVOKABLE static double dotOpacity(double level);
    Q_INVOKABLE static double dotRise(double level);
    Q_INVOKABLE static QString elapsedText(double since, double now);
    Q_INVOKABLE static double columnWidth(double offered, double maximum);
    Q_INVOKABLE static double pageColumnWidth(double pageWidth);
    Q_INVOKABLE static double limeFillWidth(double p, double width);
    Q_INVOKABLE static double skeletonColumnWidth(double offered);
    // Motion-clock seconds of a JavaScript date's milliseconds since the Unix epoch.
    Q_INVOKABLE static double clockSeconds(double unixMilliseconds);
};

}  // namespace ondrika
