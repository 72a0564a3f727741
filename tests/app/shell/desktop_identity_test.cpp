// The running program names itself to the desktop as its desktop entry expects, and wears the
// brand mark as its window icon.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>

#include "app/design/brand_icon.h"
#include "app/shell/desktop_identity.h"

namespace ondrika {
namespace {

// The keys of the entry's [Desktop Entry] group.
QHash<QString, QString> desktopEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QHash<QString, QString> keys;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) inGroup = line == QStringLiteral("[Desktop Entry]");
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0) keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

// The application's identity as the test program had it, given back afterwards.
class KeptIdentity {
public:
    ~KeptIdentity() {
        QGuiApplication::setApplicationName(name_);
        QGuiApplication::setApplicationDisplayName(displayName_);
        QGuiApplication::setDesktopFileName(desktopFileName_);
        QGuiApplication::setWindowIcon(icon_);
    }

private:
    QString name_ = QGuiApplication::applicationName();
    QString displayName_ = QGuiApplication::applicationDisplayName();
    QString desktopFileName_ = QGuiApplication::desktopFileName();
    QIcon icon_ = QGuiApplication::windowIcon();
};

TEST(DesktopIdentity, theProgramIsNamedAsItsDesktopEntrySaysAndWearsTheBrandMark) {
    const QString path = QStringLiteral(ONDRIKA_DESKTOP_ENTRY);
    const QHash<QString, QString> entry = desktopEntry(path);
    ASSERT_FALSE(entry.isEmpty()) << path.toStdString();
    const KeptIdentity kept;
    DesktopIdentity::apply();

    // The taskbar and the notifications find the entry by this name.
    EXPECT_EQ(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"), QFileInfo(path).fileName());
    // Qt gives an X window the application's name as its class: the taskbar matches it with the entry.
    EXPECT_EQ(QGuiApplication::applicationName(), entry.value(QStringLiteral("StartupWMClass")));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), entry.value(QStringLiteral("Name")));

    // No icon theme here has the program's icon (it is not installed): the window wears the mark
    // drawn in the program, at every size a desktop asks for.
    ASSERT_FALSE(QIcon::hasThemeIcon(entry.value(QStringLiteral("Icon"))));
    const QIcon icon = QGuiApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int side : BrandIcon::themeSizes) {
        SCOPED_TRACE(side);
        // At one device pixel a point: the test screens are drawn at two.
        const QImage shown = icon.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, BrandIcon::image(side).convertToFormat(QImage::Format_ARGB32));
    }
}

}  // namespace
}  // namespace ondrika
