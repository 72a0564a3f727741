#pragma once

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

namespace ondrika {

// The palette: the nineteen colours of the one dark look, in sRGB. It is fixed: it does not follow
// the desktop's light or dark theme. Roles that share a value stay separate names, so a screen
// names the role it means.
// In QML it is the singleton `Colors` ("Colors.canvas"): Qt Quick 6.4 has a type named Palette
// that wins the lookup of that name in scripts whatever the import order. It lives in C++ because
// QML reads a property named onAccent as a signal handler.
class PaletteTokens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Colors)
    QML_SINGLETON
    Q_PROPERTY(QColor canvas READ canvas CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor raised READ raised CONSTANT)
    Q_PROPERTY(QColor stroke READ stroke CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    Q_PROPERTY(QColor faint READ faint CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor positive READ positive CONSTANT)
    Q_PROPERTY(QColor negative READ negative CONSTANT)
    Q_PROPERTY(QColor caution READ caution CONSTANT)
    Q_PROPERTY(QColor paper READ paper CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor inkMuted READ inkMuted CONSTANT)
    Q_PROPERTY(QColor inkLine READ inkLine CONSTANT)
    Q_PROPERTY(QColor lavender READ lavender CONSTANT)
    Q_PROPERTY(QColor pink READ pink CONSTANT)
    Q_PROPERTY(QColor mint READ mint CONSTANT)

public:
    explicit PaletteTokens(QObject* parent = nullptr);

    static QColor canvas() { return {15, 17, 20}; }     // main window, top bar, settings, onboarding
    static QColor surface() { return {26, 29, 34}; }    // panels, cards, chips, fields, switch track
    static QColor raised() { return {35, 39, 45}; }     // plain pills, hovered chips, picture placeholders
    static QColor stroke() { return {42, 46, 53}; }     // hairlines, borders, empty bar tracks, hovered plain pills
    static QColor text() { return {242, 243, 245}; }
    static QColor muted() { return {161, 166, 174}; }
    // Tertiary text and section captions, which run as small as 11 points: light enough to reach
    // 4.5:1 against canvas, surface and raised (5.73, 5.12 and 4.55), which readers with low vision
    // need at that size.
    static QColor faint() { return {136, 142, 151}; }
    static QColor accent() { return {200, 242, 90}; }   // the lime accent: prominent buttons, bar fills, rises
    static QColor onAccent() { return {15, 17, 20}; }   // text and symbols on accent fills
    static QColor positive() { return {200, 242, 90}; }
    static QColor negative() { return {242, 131, 107}; }  // losses, failures, live games
    static QColor caution() { return {242, 193, 78}; }    // warnings, game-day tags
    static QColor paper() { return {243, 243, 241}; }     // light paper panels, the selected pill of a switch
    static QColor ink() { return {17, 19, 23}; }          // text on paper, accent and pastel fills
    static QColor inkMuted() { return {107, 110, 115}; }
    static QColor inkLine() { return {227, 227, 224}; }   // dividers on paper
    static QColor lavender() { return {155, 143, 234}; }
    static QColor pink() { return {242, 143, 176}; }      // falls and losses on badges
    static QColor mint() { return {166, 240, 198}; }
};

}  // namespace ondrika
