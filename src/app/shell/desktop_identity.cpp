/*
 * Sets the running application's names, desktop file name and window icon through static setters;
 * the one id app.ondrika serves both the desktop entry and the icon theme lookup.
 */
#include "app/shell/desktop_identity.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>

#include "app/design/brand_icon.h"

namespace ondrika::DesktopIdentity {

void apply() {
    QGuiApplication::setApplicationName(QStringLiteral("Ondrika"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Ondrika"));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.ondrika"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("app.ondrika"), BrandIcon::icon()));
}

}  // namespace ondrika::DesktopIdentity
