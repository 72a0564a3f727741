/*
 * Gives QML the kit's motion and layout arithmetic as static calls. Most methods pass their
 * arguments straight to a function of the rules headers and keep no state, so a binding gets its
 * time, width or phase from the caller and is evaluated again when that changes. spring() and
 * drawCurve() differ: they return new objects whose constant properties feed an animation.
 */
#include "app/design/design_rules.h"

#include "app/design/layout_rules.h"
#include "app/design/motion_rules.h"

namespace ondrika {

// Response and damping fraction are converted once, here. epsilon_ is not derived from them and
// keeps its default.
SpringCurve::SpringCurve(double response, double dampingFraction) {
    const auto parameters = Motion::springAnimation(response, dampingFraction);
    spring_ = parameters.spring;
    damping_ = parameters.damping;
}

TimingCurve::TimingCurve(int milliseconds, QVariantList bezierCurve)
    : duration_(milliseconds), bezierCurve_(std::move(bezierCurve)) {}

DesignRules::DesignRules(QObject* parent) : QObject(parent) {}

// The new object has no parent, and QML takes ownership of a parentless object returned by an
// invokable method. A C++ caller has to delete it itself.
SpringCurve* DesignRules::spring(double response, double dampingFraction) {
    return new SpringCurve(response, dampingFraction);
}

TimingCurve* DesignRules::drawCurve() {
    // Adding 0.5 before the cast rounds to the nearest millisecond, where the cast alone would cut
    // off: 0.3456 s becomes 346.1, then 346.
    const auto& p = Motion::drawControlPoints;
    // Qt's Bezier easing lists each cubic segment's two control points and its end point.
    return new TimingCurve(static_cast<int>(Motion::drawSeconds * 1000 + 0.5), {p[0], p[1], p[2], p[3], 1, 1});
}

double DesignRules::revealDelay(int index, double step) {
    return Reveal::delay(index, step);
}

double DesignRules::sweepOffset(double seconds, double period, double windowX) {
    return SweepBand::offset(seconds, period, windowX);
}

double DesignRules::shimmerBandWidth(double contentWidth) {
    return TextShimmer::bandWidth(contentWidth);
}

double DesignRules::shimmerBandOffset(double seconds, double contentWidth) {
    return TextShimmer::bandOffset(seconds, contentWidth);
}

double DesignRules::pulsePhase(double seconds, bool reduceMotion) {
    return PulseDot::phase(seconds, reduceMotion);
}

double DesignRules::pulseFrameSide(double size) {
    return PulseDot::frameSide(size);
}

double DesignRules::pulseRingDiameter(double size, double phase) {
    return PulseDot::ringDiameter(size, phase);
}

double DesignRules::pulseRingOpacity(double phase, bool reduceMotion) {
    return PulseDot::ringOpacity(phase, reduceMotion);
}

// dotOpacity() and dotRise() take a level instead of a time, so one result can serve both within a
// frame.
double DesignRules::dotLevel(double seconds, int index, bool reduceMotion) {
    return ThinkingDots::level(seconds, index, reduceMotion);
}

double DesignRules::dotOpacity(double level) {
    return ThinkingDots::opacity(level);
}

double DesignRules::dotRise(double level) {
    return ThinkingDots::rise(level);
}

QString DesignRules::elapsedText(double since, double now) {
    return QString::fromStdString(Elapsed::text(since, now));
}

double DesignRules::columnWidth(double offered, double maximum) {
    return ContentColumn::width(offered, maximum);
}

double DesignRules::pageColumnWidth(double pageWidth) {
    return PageFrame::columnWidth(pageWidth);
}

double DesignRules::limeFillWidth(double p, double width) {
    return LimeBar::fillWidth(p, width);
}

double DesignRules::skeletonColumnWidth(double offered) {
    return ExploreSkeleton::columnWidth(offered);
}

// FrameClock's wall time subtracts the same reference, so a converted date can be compared with
// its seconds. A date of 1500 ms counts as 1.5 s before the subtraction.
double DesignRules::clockSeconds(double unixMilliseconds) {
    return unixMilliseconds / 1000.0 - motionReferenceUnixSeconds;
}

}  // namespace ondrika
