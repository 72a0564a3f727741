/*
 * Gives the tray a visible icon in one of two ways: an item of its own on the bus, or else Qt's
 * system tray icon. Both use the same drawn chart picture and the same context menu, and both hand
 * the primary click to the tray's popup toggle. make() picks the way and returns null when neither
 * is available, which leaves the tray not hosted.
 */
#include "app/shell/tray_icon.h"

#include <QtGui/QCursor>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include "app/design/icons.h"
#include "app/design/palette.h"
#include "app/design/type_faces.h"
#include "app/shell/status_notifier_item.h"
#include "app/shell/tray.h"
#include "app/presenters/tray/menu_bar_presenter.h"

namespace ondrika {

namespace {

// The chart symbol of the icon font, drawn in the accent colour at a few sizes the host may ask for.
QIcon chartIcon() {
    QIcon icon;
    TypeFaces::load();  // registers the icon font with the kit's faces, once
    const auto glyph = IconMap::glyph("chart.line.uptrend.xyaxis");
    // Without the glyph or the font the icon stays empty; the tray entry is still made, just
    // without a picture.
    if (!glyph || !QFontDatabase::hasFamily(Icons::family())) return icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        QFont font(Icons::family());
        font.setPixelSize(side);
        painter.setFont(font);
        painter.setPen(PaletteTokens::accent());
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(QChar(*glyph)));
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

std::unique_ptr<TrayIcon> TrayIcon::make(Tray& tray) {
    std::unique_ptr<TrayIcon> icon(new TrayIcon(tray));
    if (StatusNotifierItem::hostPresent() && icon->showItem()) return icon;
    // A host whose bus refused our item may still show Qt's icon, where Qt finds a tray.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
    icon->showQtIcon();
    return icon;
}

TrayIcon::TrayIcon(Tray& tray) : tray_(tray) {
    menu_.addAction(QStringLiteral("Open Ondrika"), [this] { tray_.showMain(); });
    menu_.addAction(QStringLiteral("Check wallets"), [this] { tray_.menu().checkWallets(); });
    menu_.addSeparator();
    menu_.addAction(QStringLiteral("Quit"), [this] { tray_.quit(); });
}

bool TrayIcon::showItem() {
    item_ = std::make_unique<StatusNotifierItem>(QStringLiteral("ondrika"), QStringLiteral("Ondrika"));
    // Set before attach() registers the item, so the picture is there when the host first reads
    // it.
    item_->setIcon(chartIcon());
    connect(item_.get(), &StatusNotifierItem::contextMenuRequested, this,
            [this](QPoint at) { menu_.popup(at.isNull() ? QCursor::pos() : at); });
    if (tray_.attach(*item_)) return true;
    // Destroying the refused item also drops the connections made to it, so the Qt icon can take
    // over cleanly.
    item_.reset();
    return false;
}

void TrayIcon::showQtIcon() {
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setContextMenu(&menu_);
    icon_->setIcon(chartIcon());
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click toggles the popup; Qt opens the context menu itself. Where the
        // geometry is empty, the popup opens at the pointer.
        if (reason == QSystemTrayIcon::Trigger) tray_.togglePopup(icon_->geometry());
    });
    connect(&tray_.menu(), &MenuBarPresenter::changed, this, &TrayIcon::updateTooltip);
    // `changed` reports later changes only, so the first text is set by hand.
    updateTooltip();
    icon_->show();
    // On the other path attach() does this; without it, closing the last window would end the
    // program.
    tray_.setHosted(true);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::updateTooltip() {
    const QString text = tray_.menu().menuBarText();
    // An empty line falls back to the program's name, so the tooltip is not blank.
    icon_->setToolTip(text.isEmpty() ? QStringLiteral("Ondrika") : text);
}

}  // namespace ondrika
