#include "app/design/shot.h"

#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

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

void save(const QImage& image, const QString& pngPath) {
    if (!image.save(pngPath, "PNG")) throw ShotError(QStringLiteral("Could not write the image %1.").arg(pngPath));
}

}  // namespace

ShotError::ShotError(const QString& sentence, QStringList warnings)
    : Error(sentence.toStdString()), warnings_(std::move(warnings)) {}

QImage shot(QQuickWindow& window) {
    WarningTrap trap;
    std::optional<AnimationStepper> ownStepper;
    if (!AnimationStepper::current()) ownStepper.emplace();
    AnimationStepper::current()->settle();
    QImage image = window.grabWindow();
    if (image.isNull()) throw ShotError(QStringLiteral("The render window gave no image."), trap.warnings());
    if (!trap.warnings().isEmpty())
        throw ShotError(QStringLiteral("The render printed a warning: %1").arg(firstOf(trap.warnings())), trap.warnings());
    // One pixel per point, whatever scale the platform applies: tall pages stay within the
    // texture sizes that viewers and GPUs handle.
    if (image.size() != window.size()) {
        image = image.scaled(window.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(1);
    }
    return image;
}

QImage shot(QQuickItem& item, QSize size) {
    QQuickWindow window;
    window.setColor(PaletteTokens::canvas());  // the main window's background
    window.resize(size);
    QQuickItem* const home = item.parentItem();
    item.setParentItem(window.contentItem());
    item.setSize(size);
    struct GiveBack {
        QQuickItem& item;
        QQuickItem* home;
        ~GiveBack() { item.setParentItem(home); }
    } giveBack{item, home};
    return shot(window);
}

void shot(QQuickItem& item, QSize size, const QString& pngPath) {
    save(shot(item, size), pngPath);
}

QImage shot(QQmlEngine& engine, const QUrl& source, QSize size, const QVariantMap& properties) {
    WarningTrap trap;
    // Stepped time from before the item exists, so that what it reads of the clock while it is
    // built and what it shows agree.
    std::optional<AnimationStepper> ownStepper;
    if (!AnimationStepper::current()) ownStepper.emplace();
    QQmlComponent component(&engine, source);
    if (component.isError()) {
        QStringList errors;
        for (const auto& error : component.errors()) errors.append(error.toString());
        throw ShotError(QStringLiteral("Could not load %1: %2").arg(source.toString(), firstOf(errors)), errors);
    }
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (!item) throw ShotError(QStringLiteral("%1 made no item to render.").arg(source.toString()), trap.warnings());
    if (!trap.warnings().isEmpty())
        throw ShotError(QStringLiteral("Loading %1 printed a warning: %2").arg(source.toString(), firstOf(trap.warnings())),
                        trap.warnings());
    return shot(*item, size);
}

void shot(QQmlEngine& engine, const QUrl& source, QSize size, const QString& pngPath, const QVariantMap& properties) {
    save(shot(engine, source, size, properties), pngPath);
}

}  // namespace ondrika
