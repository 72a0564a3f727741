/*
 * Renders a window, an item or a QML component to an image, and optionally to a PNG file. The
 * overloads feed one another: a component is built into an item, the item is lent to a temporary
 * window, and the window overload settles the animations and grabs the picture. Warnings are
 * trapped along the way and turned into a ShotError, so an image comes back only from a render
 * that printed none. One animation stepper serves the whole chain: each entry point makes its own
 * only when none is current.
 */
#include "app/design/shot.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/design/animation_stepper.h"
#include "app/design/palette.h"
#include "app/design/warning_trap.h"

namespace ondrika {

namespace {

QString firstOf(const QStringList& warnings) {
    return warnings.isEmpty() ? QString() : warnings.first();
}

}  // namespace

ShotError::ShotError(const QString& sentence, QStringList warnings, Kind kind)
    : Error(sentence.toStdString()), warnings_(std::move(warnings)), kind_(kind) {}

// The PNG is encoded in memory before the file is opened, because opening truncates it: a failed
// encoding leaves an existing file as it was.
void savePng(const QImage& image, const QString& pngPath) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw ShotError(QStringLiteral("Could not make a PNG of the image for %1.").arg(pngPath), {}, ShotError::Kind::write);
    QFile file(pngPath);
    // The flush is part of the test because write() may only fill QFile's buffer, and a full disk
    // would then show up later, unreported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(png) != png.size() || !file.flush())
        throw ShotError(QStringLiteral("Could not write the image %1: %2.").arg(pngPath, file.errorString()), {},
                        ShotError::Kind::write);
}

QImage shot(QQuickWindow& window, qreal devicePixelRatio) {
    WarningTrap trap;
    std::optional<AnimationStepper> ownStepper;
    if (!AnimationStepper::current()) ownStepper.emplace();
    // A first render lays the window out: views build their delegates in it, and what those
    // start (a reveal, a bar growing) is stepped to its end with the rest.
    window.grabWindow();
    // Has to come between the two grabs: the first creates what needs settling, the second takes
    // the settled picture.
    AnimationStepper::current()->settle();
    QImage image = window.grabWindow();
    // Tested before the warnings, so that a missing image keeps its own kind even when warnings
    // were printed too; they travel along in the error.
    if (image.isNull())
        throw ShotError(QStringLiteral("The render window gave no image."), trap.warnings(), ShotError::Kind::noImage);
    if (!trap.warnings().isEmpty())
        throw ShotError(QStringLiteral("The render printed a warning: %1").arg(firstOf(trap.warnings())), trap.warnings());
    // A window of 400 by 300 points at ratio 2 must give 800 by 600 pixels. A grab made at another
    // screen ratio is scaled to that.
    const QSize pixels = (QSizeF(window.size()) * devicePixelRatio).toSize();
    if (image.size() != pixels) image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QImage shot(QQuickItem& item, QSize size, qreal devicePixelRatio) {
    QQuickWindow window;
    window.setColor(PaletteTokens::canvas());  // the main window's background
    // A window draws at the ratio of the screen it lies on.
    const auto screens = QGuiApplication::screens();
    // The ratios are compared exactly, so 1.5 finds only a screen of 1.5 and never the nearest
    // one.
    const auto found = std::find_if(screens.begin(), screens.end(),
                                    [&](const QScreen* screen) { return screen->devicePixelRatio() == devicePixelRatio; });
    if (found == screens.end())
        throw ShotError(QStringLiteral("No screen draws at a device pixel ratio of %1.").arg(devicePixelRatio));
    window.setScreen(*found);
    window.setPosition((*found)->geometry().topLeft());
    window.resize(size);
    QQuickItem* const home = item.parentItem();
    item.setParentItem(window.contentItem());
    item.setSize(size);
    // Gives the item back on every way out, a thrown ShotError included. Declared after the
    // window, it is destroyed first, so the item has left the window's content item before the
    // window goes.
    struct GiveBack {
        QQuickItem& item;
        QQuickItem* home;
        ~GiveBack() { item.setParentItem(home); }
    } giveBack{item, home};
    return shot(window, devicePixelRatio);
}

void shot(QQuickItem& item, QSize size, const QString& pngPath, qreal devicePixelRatio) {
    savePng(shot(item, size, devicePixelRatio), pngPath);
}

QImage shot(QQmlEngine& engine, const QUrl& source, QSize size, const QVariantMap& properties, qreal devicePixelRatio) {
    WarningTrap trap;
    // Stepped time from before the item exists, so that what it reads of the clock while it is
    // built and what it shows agree.
    std::optional<AnimationStepper> ownStepper;
    // Lives until this function returns, so the window overload finds it current and goes on with
    // the same clock.
    if (!AnimationStepper::current()) ownStepper.emplace();
    QQmlComponent component(&engine, source);
    if (component.isError()) {
        QStringList errors;
        for (const auto& error : component.errors()) errors.append(error.toString());
        throw ShotError(QStringLiteral("Could not load %1: %2").arg(source.toString(), firstOf(errors)), errors);
    }
    // Owns the loaded object until the image is returned, and frees it if a check below throws.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    // Also catches a creation that failed outright, since casting a null object gives null.
    if (!item) throw ShotError(QStringLiteral("%1 made no item to render.").arg(source.toString()), trap.warnings());
    // Warnings from building are reported here, before any rendering, so the sentence names the
    // source they came from.
    if (!trap.warnings().isEmpty())
        throw ShotError(QStringLiteral("Loading %1 printed a warning: %2").arg(source.toString(), firstOf(trap.warnings())),
                        trap.warnings());
    return shot(*item, size, devicePixelRatio);
}

void shot(QQmlEngine& engine, const QUrl& source, QSize size, const QString& pngPath, const QVariantMap& properties,
          qreal devicePixelRatio) {
    savePng(shot(engine, source, size, properties, devicePixelRatio), pngPath);
}

}  // namespace ondrika
