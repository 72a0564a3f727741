/*
 * Hosts one QML component in a window that stays unshown unless a test shows it, and lets the test
 * drive it with a stepped clock and simulated input. Loading creates the item, puts it in the
 * window and runs one frame. Input methods then send their event and step another frame, so what a
 * test reads next is up to date. QML warnings gather throughout and fail the test on destruction
 * unless taken first. The free functions walk the item tree to find items and check the texts
 * shown.
 */
#include "app/support/loaded_screen.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <optional>
#include <stdexcept>

#include "app/design/animation_stepper.h"
#include "app/pieces/pieces_module.h"
#include "app/design/palette.h"
#include "app/design/shot.h"
#include "app/design/warning_trap.h"

namespace ondrika::testing {

// The order of the members matters. They are destroyed from the last to the first, so the object
// goes before the window and the window before the engine. `ownEngine` has to stand above
// `engine`, whose initialiser fills it when no shared engine is given. `root` owns nothing: it
// points at `object`.
struct LoadedScreen::State {
    explicit State(QQmlEngine* shared) : engine(shared ? *shared : ownEngine.emplace()) {
        if (!shared) addPiecesModule(engine);
    }

    WarningTrap trap;           // first in, last out: it sees the teardown too
    AnimationStepper stepper;
    std::optional<QQmlEngine> ownEngine;
    QQmlEngine& engine;
    QQuickWindow window;
    std::unique_ptr<QObject> object;
    QQuickItem* root = nullptr;
};

LoadedScreen::LoadedScreen(const QUrl& source, QSize size, const QVariantMap& properties)
    : state_(std::make_unique<State>(nullptr)) {
    // The size is set before loading, because a root without a size of its own takes the window's.
    state_->window.resize(size);
    load(nullptr, source, properties);
}

LoadedScreen::LoadedScreen(QQmlEngine& engine, const QUrl& source, QSize size, const QVariantMap& properties)
    : state_(std::make_unique<State>(&engine)) {
    state_->window.resize(size);
    load(nullptr, source, properties);
}

LoadedScreen::LoadedScreen(const QByteArray& qml, QSize size, const QVariantMap& properties)
    : state_(std::make_unique<State>(nullptr)) {
    state_->window.resize(size);
    load(&qml, QUrl(), properties);
}

// The warnings are read last, so those raised while the screen is torn down count too.
LoadedScreen::~LoadedScreen() {
    state_->object.reset();
    // Items the screen let go of meanwhile (a Repeater's old delegates) wait for the event loop to
    // delete them, and their animations run until then: they go now, with the engine still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state_->engine.collectGarbage();
    const QStringList left = state_->trap.warnings();
    if (!left.isEmpty()) ADD_FAILURE() << "QML warnings:\n" << left.join('\n').toStdString();
}

// Loads the inline text when `qml` is given, otherwise `source`. A failure is both recorded and
// thrown: the constructor then never completes, so the destructor's check for warnings does not
// run.
void LoadedScreen::load(const QByteArray* qml, const QUrl& source, const QVariantMap& properties) {
    QQmlComponent component(&state_->engine);
    if (qml) {
        const QByteArray text = "import QtQuick\nimport QtQuick.Layouts\nimport Ondrika.Design\nimport Ondrika.Pieces\n" + *qml;
        component.setData(text, QUrl(QStringLiteral("file:///screen-test/Inline.qml")));
    } else {
        // Asks for a load that is finished on return, since a component still loading reports no
        // error yet and cannot create anything.
        component.loadUrl(source, QQmlComponent::PreferSynchronous);
    }
    if (component.isError()) {
        ADD_FAILURE() << "The component did not load: " << component.errorString().toStdString();
        throw std::runtime_error("component did not load");
    }
    // The properties are set during creation, as required properties demand, so bindings see them
    // from the start.
    state_->object.reset(component.createWithInitialProperties(properties));
    state_->root = qobject_cast<QQuickItem*>(state_->object.get());
    if (!state_->root) {
        ADD_FAILURE() << "The component made no item";
        throw std::runtime_error("no item");
    }
    state_->window.setColor(PaletteTokens::canvas());
    // Qt drops a pointer move to the spot where the pointer already is, whichever window it was
    // in: a test's first hover there would reach nothing. The pointer starts outside the window.
    QTest::mouseMove(&state_->window, QPoint(-1, -1));
    // This makes the window draw the item but does not hand over ownership, which stays with
    // `object`.
    state_->root->setParentItem(state_->window.contentItem());
    // Fills the window only in a dimension the component left without a size. The value is
    // assigned once and does not follow a later resize.
    if (state_->root->width() <= 0) state_->root->setWidth(state_->window.width());
    if (state_->root->height() <= 0) state_->root->setHeight(state_->window.height());
    step(AnimationStepper::frame);
}

namespace {
// Polishes a parent before its children, so a layout has given them their sizes by the time their
// own turn comes.
void polishTree(QQuickItem& item) {
    item.ensurePolished();
    for (auto* child : item.childItems()) polishTree(*child);
}
}  // namespace

// A window that is never shown is never polished: layouts (which place their items when
// polished) would keep their first arrangement. A few passes settle nested layouts.
void LoadedScreen::polish() const {
    for (int pass = 0; pass < 3; ++pass) polishTree(*state_->window.contentItem());
}

QQuickItem& LoadedScreen::root() const {
    return *state_->root;
}

// Looks at the root first, since the search below it leaves it out. Where several items share the
// name, the first in tree order wins, and hidden items count. The result is a reference, so a
// missing name has to throw.
QQuickItem& LoadedScreen::find(const QString& objectName) const {
    auto* item = state_->root->objectName() == objectName ? state_->root : nullptr;
    if (!item) {
        const auto found = itemsNamed(*state_->root, objectName);
        if (!found.isEmpty()) item = found.first();
    }
    if (!item) {
        ADD_FAILURE() << "No item named " << objectName.toStdString();
        throw std::runtime_error("no such item");
    }
    return *item;
}

QQmlEngine& LoadedScreen::engine() const {
    return state_->engine;
}

QQuickWindow& LoadedScreen::window() const {
    return state_->window;
}

AnimationStepper& LoadedScreen::stepper() const {
    return state_->stepper;
}

// `name` is pasted into the QML as an expression, so it has to be a singleton those two imports
// know. The reader object is gone on return, but the singleton belongs to the engine and lives as
// long as it does.
QObject& LoadedScreen::singleton(const char* name) const {
    // Composite singletons have no type id to look up: a small object in this engine reads it.
    QQmlComponent reader(&state_->engine);
    reader.setData("import QtQml\nimport Ondrika.Design\nQtObject { readonly property QtObject found: " + QByteArray(name) + " }",
                   QUrl(QStringLiteral("file:///screen-test/Singleton.qml")));
    std::unique_ptr<QObject> object(reader.create());
    auto* found = object ? object->property("found").value<QObject*>() : nullptr;
    if (!found) {
        ADD_FAILURE() << "No singleton " << name;
        throw std::runtime_error("no such singleton");
    }
    return *found;
}

// Moves animations on first and polishes after, so that the layout reflects the values they have
// just reached.
void LoadedScreen::step(std::chrono::milliseconds duration) const {
    state_->stepper.step(duration);
    polish();
}

void LoadedScreen::settle() const {
    state_->stepper.settle();
    polish();
}

void LoadedScreen::hover(const QQuickItem& item) const {
    hover(windowCentre(item));
}

void LoadedScreen::hover(QPointF windowPosition) const {
    polish();
    QTest::mouseMove(&state_->window, windowPosition.toPoint());
    step(AnimationStepper::frame);
}

// Hovers first, as a real pointer would, which also runs a frame. The centre is worked out again
// afterwards because that frame may have moved or resized the item.
void LoadedScreen::click(const QQuickItem& item) const {
    hover(item);
    QTest::mouseClick(&state_->window, Qt::LeftButton, {}, windowCentre(item).toPoint());
    step(AnimationStepper::frame);
}

// Leaves the button down, so a test can look at the pressed state; release() ends it.
void LoadedScreen::press(const QQuickItem& item) const {
    hover(item);
    QTest::mousePress(&state_->window, Qt::LeftButton, {}, windowCentre(item).toPoint());
    step(AnimationStepper::frame);
}

// Sends no move first. Given another item than the one pressed, it lets go over that one, as when
// a user drags off a button.
void LoadedScreen::release(const QQuickItem& item) const {
    polish();
    QTest::mouseRelease(&state_->window, Qt::LeftButton, {}, windowCentre(item).toPoint());
    step(AnimationStepper::frame);
}

void LoadedScreen::key(int key) const {
    QTest::keyClick(&state_->window, static_cast<Qt::Key>(key));
    step(AnimationStepper::frame);
}

// A window that does not become active fails the test but does not stop it.
void LoadedScreen::show() const {
    state_->window.show();
    state_->window.requestActivate();
    if (!QTest::qWaitForWindowActive(&state_->window)) ADD_FAILURE() << "The window did not become active";
    step(AnimationStepper::frame);
}

void LoadedScreen::hide() const {
    state_->window.hide();
    step(AnimationStepper::frame);
}

void LoadedScreen::minimise() const {
    state_->window.showMinimized();
    step(AnimationStepper::frame);
}

// Texts are checked before the picture is taken, and a bad one fails the test while the picture is
// still returned.
QImage LoadedScreen::render() const {
    const QStringList wrong = impossibleFigures(*state_->window.contentItem());
    if (!wrong.isEmpty()) ADD_FAILURE() << "Texts with a number that is not one:\n" << wrong.join('\n').toStdString();
    return shot(state_->window);
}

// Clears what it returns, so a test that expects warnings takes them here and the destructor no
// longer fails on them.
QStringList LoadedScreen::takeWarnings() {
    QStringList taken = state_->trap.warnings();
    state_->trap.clear();
    return taken;
}

// Depth first, a parent ahead of its children, without the root itself and with hidden items
// included. find() relies on this order for its first match.
QList<QQuickItem*> itemsBelow(const QQuickItem& root) {
    QList<QQuickItem*> found;
    for (auto* child : root.childItems()) {
        found.append(child);
        found.append(itemsBelow(*child));
    }
    return found;
}

QList<QQuickItem*> itemsNamed(const QQuickItem& root, const QString& objectName) {
    QList<QQuickItem*> found = itemsBelow(root);
    found.removeIf([&](const QQuickItem* item) { return item->objectName() != objectName; });
    return found;
}

// A match may have no letter or digit before it and no letter after it, so "$nan" and "-inf%" are
// caught while "info" is not. The whole text is returned, not just the word.
QStringList impossibleFigures(const QQuickItem& root) {
    // "nan", "inf" and "-inf" as printf writes them, in any case, as words of their own: "info",
    // "finance" and "Nancy" are fine.
    static const QRegularExpression notANumber(QStringLiteral("(?<![\\p{L}\\p{N}])(nan|inf|infinity)(?![\\p{L}])"),
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    QList<QQuickItem*> items = itemsBelow(root);
    items.prepend(const_cast<QQuickItem*>(&root));
    for (const QQuickItem* item : items) {
        // False also for an item whose parent is hidden.
        if (!item->isVisible()) continue;
        const QVariant text = item->property("text");
        // Items without a "text" property give an invalid value and are passed over here.
        if (text.typeId() != QMetaType::QString) continue;
        const QString shown = text.toString();
        if (shown.contains(notANumber)) found.append(shown);
    }
    return found;
}

QPointF windowCentre(const QQuickItem& item) {
    return item.mapToScene(QPointF(item.width() / 2, item.height() / 2));
}

// Finds a dollar sign set apart from its digits, and four or more digits without a separator
// unless K or M follows. "$ 5" and "$1234.50" are found; "$1,234" and "$1500K" are not.
QStringList unformattedAmounts(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("\\$\\s+\\d[\\d.,]*|\\$\\d{4,}(?![\\d.,]*[KM])[\\d.,]*"));
    QStringList found;
    for (auto match = pattern.globalMatch(text); match.hasNext();) {
        const QString amount = match.next().captured();
        // Only the bare "$1000" is let through; "$1000.00" is still reported.
        if (amount != QStringLiteral("$1000")) found.append(amount);
    }
    return found;
}

// Looks at visible items below `root`, not at `root` itself. Each entry quotes the full text
// around the amount, so the item can be recognised.
QStringList unformattedAmountsShown(const QQuickItem& root) {
    QStringList found;
    for (QQuickItem* item : itemsBelow(root)) {
        if (!item->isVisible()) continue;
        const QVariant text = item->property("text");
        if (text.metaType() != QMetaType::fromType<QString>()) continue;
        for (const QString& amount : unformattedAmounts(text.toString()))
            found.append(amount + QStringLiteral(" in \"") + text.toString() + QStringLiteral("\""));
    }
    return found;
}

// Blank means that each pixel equals the top left one exactly, so a single different pixel is
// enough to make it false. An image that was never made counts as blank.
bool isBlank(const QImage& image) {
    if (image.isNull()) return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return false;
    return true;
}

}  // namespace ondrika::testing
