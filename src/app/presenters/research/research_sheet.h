#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

#include <qcoro/qcorotask.h>

#include "app/presenters/research/research_rules.h"
#include "app/presenters/shared/followed_state.h"
#include "core/analysis/analysis_report.h"
#include "core/models/market.h"

namespace ondrika {

class AppState;

// The research sheet of one market: its quick links and first address, the pages saved for it,
// saving the shown page, and analysing the market again with them. The web pane itself is the
// view's; it tells this controller when a load starts and ends (a load that runs past
// `loadTimeout` is stopped through stopLoading) and hands it what the page-text script returned.
class ResearchSheet : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("app/state/app_state.h")
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY marketChanged)
    // A Market.
    Q_PROPERTY(QVariant market READ market WRITE setMarket NOTIFY marketChanged)
    Q_PROPERTY(QString question READ question NOTIFY marketChanged)
    // Each {title, url}.
    Q_PROPERTY(QVariantList quickLinks READ quickLinks NOTIFY marketChanged)
    Q_PROPERTY(QString firstAddress READ firstAddress NOTIFY marketChanged)
    // The saved pages, in saved order, each {title, line, url}.
    Q_PROPERTY(QVariantList saved READ saved NOTIFY savedChanged)
    Q_PROPERTY(QString analyseTitle READ analyseTitle NOTIFY analysisChanged)
    // The outcome of the last save; empty: none.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // While a shown page is being read and saved.
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // While an analysis started here runs.
    Q_PROPERTY(bool busy READ busy NOTIFY analysisChanged)
    // The last report of an analysis started here (an AnalysisReport), or null.
    Q_PROPERTY(QVariant result READ result NOTIFY analysisChanged)
    // Why the last analysis started here failed; empty when it did not.
    Q_PROPERTY(QString error READ error NOTIFY analysisChanged)
    // Set when the result shown is from before the analysis that failed.
    Q_PROPERTY(QString resultNote READ resultNote NOTIFY analysisChanged)
    // How long a page may take to load before it is stopped, in milliseconds.
    Q_PROPERTY(int loadTimeout READ loadTimeout WRITE setLoadTimeout NOTIFY loadTimeoutChanged)
    Q_PROPERTY(QString pageTextScript READ pageTextScript CONSTANT)

public:
    explicit ResearchSheet(QObject* parent = nullptr);
    ~ResearchSheet() override;

    AppState* state() const;
    void setState(AppState* state);
    QVariant market() const;
    void setMarket(const QVariant& market);
    void setMarket(const Market& market);
    QString question() const;
    QVariantList quickLinks() const;
    QString firstAddress() const;
    QVariantList saved() const;
    QString analyseTitle() const;
    QString message() const { return message_; }
    bool saving() const { return saving_; }
    bool busy() const { return busy_; }
    QVariant result() const;
    QString error() const { return error_; }
    QString resultNote() const;
    int loadTimeout() const { return loadTimeout_; }
    void setLoadTimeout(int milliseconds);
    QString pageTextScript() const { return QString::fromUtf8(ResearchView::pageTextScript); }

    std::vector<ResearchView::QuickLink> links() const;
    const std::vector<Source>& savedSources() const;
    const std::optional<AnalysisReport>& resultReport() const { return result_; }

    // The address a typed text loads.
    Q_INVOKABLE QString urlFor(const QString& text) const;
    // Whether the pane may go to `url` (http and https only).
    Q_INVOKABLE bool allowsNavigation(const QUrl& url) const;

    // Starts saving the shown page; false (nothing starts) while an earlier save runs.
    Q_INVOKABLE bool beginSave();
    // The page-text script's answer for the page at `address`: two strings (title, text) are
    // saved by the rules, anything else is a page that could not be read. Ends the save.
    void pageRead(const QVariant& answer, const QUrl& address);
    // The same for an answer handed over from the page's script (a list; empty for anything else).
    Q_INVOKABLE void pageAnswered(const QVariantList& answer, const QUrl& address) { pageRead(QVariant(answer), address); }
    // The page could not be read at all (its script failed): ends the save with `reason`.
    Q_INVOKABLE void pageFailed(const QString& reason);
    // Removes every saved page of the market with the address of the row at `index`.
    Q_INVOKABLE void remove(int index);
    // Analyses the market again with its saved pages; nothing while one runs.
    Q_INVOKABLE void analyse();

    // The pane's load started or ended (finished, failed or stopped).
    Q_INVOKABLE void loadStarted();
    Q_INVOKABLE void loadEnded();

Q_SIGNALS:
    void marketChanged();
    void savedChanged();
    void messageChanged();
    void savingChanged();
    void analysisChanged();
    void loadTimeoutChanged();
    // A load ran past loadTimeout: the pane stops it.
    void stopLoading();

private:
    static QCoro::Task<> runAnalysis(QPointer<AppState> state, QPointer<ResearchSheet> sheet, Market market);
    void finishAnalysis(std::optional<AnalysisReport> report, std::string failure);
    void setMessage(const QString& message);
    void setSaving(bool saving);

    FollowedState state_;
    std::optional<Market> market_;
    QString message_;
    bool saving_ = false;
    bool busy_ = false;
    std::optional<AnalysisReport> result_;
    QString error_;
    int loadTimeout_ = 60'000;
    QTimer stall_;
};

}  // namespace ondrika
