#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace ondrika {

// The design kit's arithmetic (motion_rules.h, layout_rules.h) as the QML pieces call it.
class DesignRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DesignRules(QObject* parent = nullptr);

    Q_INVOKABLE static double springStiffness(double response, double dampingFraction);
    Q_INVOKABLE static double springDamping(double response, double dampingFraction);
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
    // Motion-clock seconds of a JavaScript date's milliseconds since the Unix epoch.
    Q_INVOKABLE static double clockSeconds(double unixMilliseconds);
};

}  // namespace ondrika
