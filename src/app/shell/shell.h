#pragma once

#include <functional>

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

namespace ondrika {

class AppState;

// What the main window's frame shows of the state, worked out here so its QML only draws: the
// route and the screen it picks, the top bar's tabs and AI status, the error banner, the side
// panel and its dim, the onboarding sheet; and the frame's actions, each a call on the state.
// Every property follows the state's change signals. It lives on the GUI thread with the state.
class Shell final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program makes the one shell over its state")

    // The state every screen reads and calls (through its presenters).
    Q_PROPERTY(ondrika::AppState* state READ statePointer CONSTANT)
    Q_MOC_INCLUDE("app/state/app_state.h")
    // Routing
    Q_PROPERTY(QString route READ route NOTIFY routeChanged)
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(QString screenKey READ screenKey NOTIFY screenKeyChanged)
    Q_PROPERTY(QString threadTitle READ threadTitle NOTIFY screenChanged)
    Q_PROPERTY(int shownReport READ shownReport NOTIFY screenChanged)
    // Top bar
    Q_PROPERTY(QStringList tabs READ tabs CONSTANT)
    Q_PROPERTY(QString currentTab READ currentTab NOTIFY routeChanged)
    Q_PROPERTY(bool aiReady READ aiReady NOTIFY aiChanged)
    Q_PROPERTY(bool aiDownloading READ aiDownloading NOTIFY aiChanged)
    Q_PROPERTY(QString aiSymbol READ aiSymbol NOTIFY aiChanged)
    Q_PROPERTY(QString aiStatusText READ aiStatusText NOTIFY aiChanged)
    Q_PROPERTY(QString aiTitle READ aiTitle NOTIFY aiChanged)
    Q_PROPERTY(double aiProgress READ aiProgress NOTIFY aiChanged)
    Q_PROPERTY(double aiRing READ aiRing NOTIFY aiChanged)
    // Banner, panels, onboarding
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString panel READ panel NOTIFY panelChanged)
    Q_PROPERTY(QString panelKey READ panelKey NOTIFY panelKeyChanged)
    Q_PROPERTY(bool dimmed READ dimmed NOTIFY panelChanged)
    Q_PROPERTY(bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY showOnboardingChanged)
    // Whether a sheet or alert of a screen stands over the window (the research sheet, the report's
    // site alert).
    Q_PROPERTY(bool sheetShown READ sheetShown NOTIFY sheetShownChanged)

public:
    struct Options {
        // Runs once, at the main window's first showing, before the launch: the program hands the
        // state's runtime to its stop here.
        std::function<void()> firstShown;
        // The state's launch sequence, started once per process at the first showing.
        std::function<void()> launch;
        // The developer harness that renders screens from the environment; once, beside the launch.
        std::function<void()> harness;
        // Each time a research sheet has closed and let its browser go: the program gives back the
        // memory the browser engine held.
        std::function<void()> sheetClosed;
    };

    // With no options, showing the window starts nothing but the demo switches.
    explicit Shell(AppState& state, QObject* parent = nullptr);
    Shell(AppState& state, Options options, QObject* parent = nullptr);

    AppState& state() const { return state_; }
    AppState* statePointer() const { return &state_; }

    QString route() const;
    // "home", "thread", "picks", "whales", "portfolio", "engine" or "browse".
    QString screen() const;
    // The identity of the routed screen: a change builds it afresh.
    QString screenKey() const { return screenKey_; }
    // The thread's market question (a stored analysis, or the live one's prompt); empty elsewhere.
    QString threadTitle() const;
    // The index in the reports of the stored analysis shown; -1 when none is.
    int shownReport() const;

    QStringList tabs() const;
    QString currentTab() const;
    bool aiReady() const;
    bool aiDownloading() const;
    QString aiSymbol() const;
    QString aiStatusText() const;
    QString aiTitle() const;
    // Received bytes over the model's size (at least 1) while downloading; 0 otherwise.
    double aiProgress() const;
    // The part of the turn the ring draws while downloading (at least 0.02, so it always shows);
    // 0 for no ring.
    double aiRing() const;

    bool hasError() const;
    QString error() const;
    // "buy", "sell", "collect" or empty: the one side panel shown, buy over sell over collect.
    QString panel() const;
    // The identity of the panel shown: a new request builds a fresh one.
    QString panelKey() const { return panelKey_; }
    bool dimmed() const;
    bool showOnboarding() const;
    void setShowOnboarding(bool show);
    bool sheetShown() const { return !sheets_.isEmpty(); }

    // A screen's modal sheet or alert opened or closed over the window; a sheet that goes away
    // while open counts as closed.
    Q_INVOKABLE void sheetOpened(QObject* sheet);
    Q_INVOKABLE void sheetClosed(QObject* sheet);

    // Sets the route of the tab with this exact title; any other title changes nothing.
    Q_INVOKABLE void go(const QString& title);
    // Clears the live analysis, goes home, and then, from the event loop, asks the question field
    // for the keyboard focus.
    Q_INVOKABLE void newAnalysis();
    Q_INVOKABLE void dismissError();
    // The dim's click: closes the buy and the sell panels, and the collect panel unless it is
    // sending.
    Q_INVOKABLE void closePanels();
    // The main window was shown. The first time only: the hand-over, the demo switches, the
    // launch and the harness. Showing the window again starts nothing.
    Q_INVOKABLE void shown();
    // A research sheet closed, and its browser with it.
    Q_INVOKABLE void researchClosed();

Q_SIGNALS:
    void routeChanged();
    void screenChanged();
    // Only when the identity changes, so a screen or panel is rebuilt only for a new route or request.
    void screenKeyChanged();
    void panelKeyChanged();
    void aiChanged();
    void errorChanged();
    void panelChanged();
    void showOnboardingChanged();
    void sheetShownChanged();
    void focusComposer();

private:
    void runDemoSwitches();
    QString currentScreenKey() const;
    QString currentPanelKey() const;
    void updateKeys();

    AppState& state_;
    Options options_;
    bool started_ = false;
    QString screenKey_;
    QString panelKey_;
    QList<QPointer<QObject>> sheets_;
};

}  // namespace ondrika
