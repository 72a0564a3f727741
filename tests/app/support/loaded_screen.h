#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSize>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <chrono>
#include <memory>

class QImage;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace ondrika {
class AnimationStepper;
}

namespace ondrika::testing {

// One component loaded into an off-screen window for a screen test: a fresh QML engine with the
// design kit and the shared pieces, stepped animations (nothing moves until the test steps), QTest mouse and key events,
// and renders through shot. Layouts are brought up to date after every step, as a shown window
// would before its next frame. Every QML warning fails the test unless the test takes it.
class LoadedScreen {
public:
    LoadedScreen(const QUrl& source, QSize size, const QVariantMap& properties = {});
    // In `engine`, which outlives the screen and has the design kit and the shared pieces: the
    // types loaded for the screens before it are not loaded again. Its singletons keep what
    // earlier screens set on them.
    LoadedScreen(QQmlEngine& engine, const QUrl& source, QSize size, const QVariantMap& properties = {});
    // Inline QML under the imports QtQuick, QtQuick.Layouts, Ondrika.Design and Ondrika.Pieces.
    LoadedScreen(const QByteArray& qml, QSize size, const QVariantMap& properties = {});
    ~LoadedScreen();
    LoadedScreen(const LoadedScreen&) = delete;
    LoadedScreen& operator=(const LoadedScreen&) = delete;

    QQuickItem& root() const;
    // The item with this objectName below the root; fails the test (and throws) when there is none.
    QQuickItem& find(const QString& objectName) const;
    QQmlEngine& engine() const;
    QQuickWindow& window() const;
    AnimationStepper& stepper() const;
    // A singleton of the design kit in this engine ("Motion", "Palette", "Links"...).
    QObject& singleton(const char* name) const;

    void step(std::chrono::milliseconds duration) const;
    void settle() const;

    // Pointer and keys, in the window; positions default to the item's centre.
    void hover(const QQuickItem& item) const;
    void hover(QPointF windowPosition) const;
    void click(const QQuickItem& item) const;
    void press(const QQuickItem& item) const;
    void release(const QQuickItem& item) const;
    void key(int key) const;

    // The window is never shown unless a test shows it: hidden windows draw nothing and hold no
    // frame clock. Shown, it is the application's active window, so shortcuts reach it.
    void show() const;
    void hide() const;
    void minimise() const;

    // Fails the test when a shown text writes a number that is not one (see impossibleFigures).
    QImage render() const;

    // The warnings so far, forgotten: a test that expects one takes it.
    QStringList takeWarnings();

private:
    struct State;
    void load(const QByteArray* qml, const QUrl& source, const QVariantMap& properties);
    void polish() const;
    std::unique_ptr<State> state_;
};

// Every item below `root` in the item tree, in tree order; those with this objectName.
QList<QQuickItem*> itemsBelow(const QQuickItem& root);
QList<QQuickItem*> itemsNamed(const QQuickItem& root, const QString& objectName);
// The texts of the visible items at and below `root` that show "nan" or "inf" (any case, as a
// word): a figure worked out from nothing.
QStringList impossibleFigures(const QQuickItem& root);
// The item's position in window coordinates.
QPointF windowCentre(const QQuickItem& item);
// Whether the image has more than one colour: something was drawn on the background.
bool isBlank(const QImage& image);

// The money figures in the texts a screen shows that are not written as people write them: a space
// after the dollar sign ("$ 1000", "+$ 0.00") or four or more digits with no grouping ("$64013").
// The compact form's edges ("$1000", "$1000K") are its own and pass.
QStringList unformattedAmounts(const QString& text);
// The same over every visible item's text below `root`, popups included when `root` is the
// window's content item.
QStringList unformattedAmountsShown(const QQuickItem& root);

}  // namespace ondrika::testing
