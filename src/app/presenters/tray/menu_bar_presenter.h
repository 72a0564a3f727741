#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

#include <qcoro/qcorotask.h>

#include <vector>

#include "app/presenters/shared/followed_state.h"
#include "app/state/app_state.h"
#include "app/presenters/tray/menu_bar.h"

namespace ondrika {

// What the menu-bar popover (the tray's popup) shows of the state, and its actions. Every value is
// worked out here, once per change of the state it reads, and published together under one
// change signal: the header (AI status, last update, the refresh turning), the three tiles, the
// sections (positions or the wallet prompt, watched markets, price mistakes, picks, practice
// portfolio, followed wallets' trades) and the menu-bar mode. Actions call the state; those
// that bring the main window forward set the route first and then ask for the window
// (mainWindowWanted), which the tray shows. Lives on the GUI thread with the state.
class MenuBarPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    // The menu bar's line (the icon's tooltip and the popup's header); empty: the icon alone.
    Q_PROPERTY(QString menuBarText READ menuBarText NOTIFY changed)
    // The menu bar's line as the popup's header repeats it: empty when it is the positions' profit,
    // which the positions section shows in full.
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY changed)
    Q_PROPERTY(bool aiReady READ aiReady NOTIFY changed)
    Q_PROPERTY(QString aiText READ aiText NOTIFY changed)
    // "2 minutes ago"; empty when nothing was ever brought up to date.
    Q_PROPERTY(QString updatedText READ updatedText NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // Tiles
    Q_PROPERTY(QString watchingCount READ watchingCount NOTIFY changed)
    Q_PROPERTY(QString picksCount READ picksCount NOTIFY changed)
    Q_PROPERTY(QString mistakesCount READ mistakesCount NOTIFY changed)
    // Positions: the wallet prompt without a wallet; with one, a message in place of empty rows.
    Q_PROPERTY(bool hasWallet READ hasWallet NOTIFY changed)
    Q_PROPERTY(QString positionsMessage READ positionsMessage NOTIFY changed)
    Q_PROPERTY(QString positionsValue READ positionsValue NOTIFY changed)
    Q_PROPERTY(QString positionsProfit READ positionsProfit NOTIFY changed)
    Q_PROPERTY(QString positionsTone READ positionsTone NOTIFY changed)
    Q_PROPERTY(QString positionsCount READ positionsCount NOTIFY changed)
    // Rows: maps with the keys each delegate names (title, percent, tone, bar; ...).
    Q_PROPERTY(QVariantList positions READ positions NOTIFY changed)
    Q_PROPERTY(QVariantList watching READ watchingRows NOTIFY changed)
    Q_PROPERTY(QVariantList mistakes READ mistakes NOTIFY changed)
    Q_PROPERTY(QVariantList picks READ picks NOTIFY changed)
    // Practice portfolio: shown while a practice position is open.
    Q_PROPERTY(bool practiceShown READ practiceShown NOTIFY changed)
    Q_PROPERTY(QString practiceTitle READ practiceTitle NOTIFY changed)
    Q_PROPERTY(QString practiceValue READ practiceValue NOTIFY changed)
    Q_PROPERTY(QString practiceTone READ practiceTone NOTIFY changed)
    // Followed wallets: shown while any is followed; the message only without new trades.
    Q_PROPERTY(bool walletsShown READ walletsShown NOTIFY changed)
    Q_PROPERTY(QString tradesMessage READ tradesMessage NOTIFY changed)
    Q_PROPERTY(QVariantList trades READ trades NOTIFY changed)
    // The menu bar's mode
    Q_PROPERTY(QStringList modes READ modes CONSTANT)
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY changed)

public:
    explicit MenuBarPresenter(QObject* parent = nullptr);

    AppState* state() const { return state_; }
    void setState(AppState* state);

    QString menuBarText() const { return menuBarText_; }
    QString headerLine() const { return headerLine_; }
    bool aiReady() const { return aiReady_; }
    QString aiText() const { return aiReady_ ? QStringLiteral("AI ready") : QStringLiteral("AI setting up"); }
    QString updatedText() const { return updatedText_; }
    bool refreshing() const { return refreshing_; }
    QString watchingCount() const { return QString::number(watched_.size()); }
    QString picksCount() const { return picksCount_; }
    QString mistakesCount() const { return mistakesCount_; }
    bool hasWallet() const { return hasWallet_; }
    QString positionsMessage() const { return positionsMessage_; }
    QString positionsValue() const { return positionsValue_; }
    QString positionsProfit() const { return positionsProfit_; }
    QString positionsTone() const { return positionsTone_; }
    QString positionsCount() const { return positionsCount_; }
    QVariantList positions() const { return positions_; }
    QVariantList watchingRows() const { return watchingRows_; }
    QVariantList mistakes() const { return mistakes_; }
    QVariantList picks() const { return picks_; }
    bool practiceShown() const { return practiceShown_; }
    QString practiceTitle() const { return practiceTitle_; }
    QString practiceValue() const { return practiceValue_; }
    QString practiceTone() const { return practiceTone_; }
    bool walletsShown() const { return walletsShown_; }
    QString tradesMessage() const { return tradesMessage_; }
    QVariantList trades() const { return trades_; }
    QStringList modes() const;
    int modeIndex() const { return modeIndex_; }

    // The watched markets as worked out at the last change.
    const std::vector<MenuBar::Watched>& watching() const { return watched_; }

    // The refresh on opening: the markets when they are stale, then the menu-bar tick when it is,
    // one after the other.
    QCoro::Task<> openingRefresh();
    // The refresh button's: the markets, then the tick.
    QCoro::Task<> fullRefresh();

    // The popup was opened: its refresh runs by itself. The text of the last update is worked out
    // afresh, as time has passed.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void refresh();
    // The ask field's Return: asks the state (which ignores empty text), then wants the main window.
    Q_INVOKABLE void ask(const QString& question);
    // A watched market: asked about, then the main window; its pin: pinned or unpinned.
    Q_INVOKABLE void openWatched(int index);
    Q_INVOKABLE void togglePin(int index);
    // A position: its market's title asked about, then the main window.
    Q_INVOKABLE void openPosition(int index);
    // A pick: its report opened in the thread, then the main window.
    Q_INVOKABLE void openPick(int index);
    // The width of a bar's fill over `width` (at least 3, for a value of 0 too).
    Q_INVOKABLE static double barFill(double value, double width) { return MenuBar::barFill(value, width); }
    // The main window on a screen: "home", "picks", "portfolio", "whales", or "" for the one shown.
    Q_INVOKABLE void show(const QString& route);
    // "Check wallets": the followed wallets' poll (one at a time; a second call joins nothing).
    Q_INVOKABLE void checkWallets();
    // "Quit": the tray ends the program.
    Q_INVOKABLE void quit();
    // The picker: stores the mode at the index at once.
    Q_INVOKABLE void setMode(int index);

Q_SIGNALS:
    void stateChanged();
    void changed();
    void mainWindowWanted();
    void quitWanted();

private:
    void rebuild();
    void want(const QString& route);

    FollowedState state_;
    std::vector<MenuBar::Watched> watched_;

    QString menuBarText_;
    QString headerLine_;
    bool aiReady_ = false;
    QString updatedText_;
    bool refreshing_ = false;
    QString picksCount_;
    QString mistakesCount_;
    bool hasWallet_ = false;
    QString positionsMessage_;
    QString positionsValue_;
    QString positionsProfit_;
    QString positionsTone_;
    QString positionsCount_;
    QVariantList positions_;
    QVariantList watchingRows_;
    QVariantList mistakes_;
    QVariantList picks_;
    bool practiceShown_ = false;
    QString practiceTitle_;
    QString practiceValue_;
    QString practiceTone_;
    bool walletsShown_ = false;
    QString tradesMessage_;
    QVariantList trades_;
    int modeIndex_ = 0;
};

}  // namespace ondrika
