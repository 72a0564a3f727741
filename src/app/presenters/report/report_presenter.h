#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include "app/presenters/report/report_numbers.h"
#include "app/presenters/shared/followed_state.h"
#include "core/analysis/analysis_report.h"

namespace ondrika {

class AppState;

// Everything the report's sections show, for one report on one state: the verdict card, reasons
// and facts; the tiles, buttons and toast; the chart and the cost of a share; the evidence; the
// rules card, the AI's reading, the working and the footer. The costly parts (the rules check, the
// checked summary, the verdict and bet call) are worked out once per report and kept by report id,
// so a report shown again, or drawn again, does not redo them. The section maps below are rebuilt
// from that store when the report, the state's log, research or settings, the price history or the
// view's toggles change; QML only binds to them and calls the actions. One presenter serves every
// section of a report view.
//
// Colours are role names (report_tint.h); icons are symbol names of the design kit's icon map.
class ReportPresenter : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("app/state/app_state.h")
    // The report view's frame, when the sections stand in one: it hands the state, the report, the
    // price history and the shared toggles, and the presenter reads them from it (by its published
    // properties). Without a frame, `state` and `report` are set directly and the presenter reads
    // the history itself.
    Q_PROPERTY(QObject* frame READ frame WRITE setFrame NOTIFY frameChanged)
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    // The AnalysisReport shown (a QVariant holding one); or `reportIndex` into the state's reports.
    Q_PROPERTY(QVariant report READ report WRITE setReport NOTIFY reportChanged)
    Q_PROPERTY(int reportIndex READ reportIndex WRITE setReportIndex NOTIFY reportChanged)
    Q_PROPERTY(bool showsQuestion READ showsQuestion WRITE setShowsQuestion NOTIFY showsQuestionChanged)
    Q_PROPERTY(QString reportId READ reportId NOTIFY reportChanged)
    Q_PROPERTY(QVariant market READ market NOTIFY reportChanged)

    Q_PROPERTY(QVariantMap verdict READ verdict NOTIFY verdictChanged)      // section 1
    Q_PROPERTY(QVariantMap reasons READ reasons NOTIFY reasonsChanged)      // section 2
    Q_PROPERTY(QVariantList facts READ facts NOTIFY factsChanged)         // section 3
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tilesChanged)         // section 5
    Q_PROPERTY(QVariantMap actions READ actions NOTIFY actionsChanged)      // section 6
    Q_PROPERTY(QVariantMap chart READ chart NOTIFY chartChanged)          // section 7, left
    Q_PROPERTY(QVariantMap cost READ cost NOTIFY costChanged)            // section 7, right
    Q_PROPERTY(QVariantMap evidence READ evidence NOTIFY evidenceChanged)    // section 8
    Q_PROPERTY(QVariantMap rules READ rules NOTIFY rulesChanged)          // section 9
    Q_PROPERTY(QVariantMap decisions READ decisions NOTIFY decisionsChanged)  // section 10
    Q_PROPERTY(QVariantMap working READ working NOTIFY workingChanged)      // section 12
    Q_PROPERTY(QString footer READ footer NOTIFY footerChanged)            // section 13

    // While the lead outcome's price history is being read.
    Q_PROPERTY(bool historyLoading READ historyLoading NOTIFY historyLoadingChanged)
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(QString toastTint READ toastTint NOTIFY toastChanged)
    Q_PROPERTY(bool offerUSSearch READ offerUSSearch NOTIFY offerUSSearchChanged)
    Q_PROPERTY(bool showAllQuotes READ showAllQuotes WRITE setShowAllQuotes NOTIFY togglesChanged)
    Q_PROPERTY(bool showWorking READ showWorking WRITE setShowWorking NOTIFY togglesChanged)
    Q_PROPERTY(bool showSources READ showSources WRITE setShowSources NOTIFY togglesChanged)

public:
    explicit ReportPresenter(QObject* parent = nullptr);
    ~ReportPresenter() override;

    QObject* frame() const { return frame_; }
    void setFrame(QObject* frame);
    AppState* state() const;
    void setState(AppState* state);
    QVariant report() const;
    void setReport(const QVariant& report);
    int reportIndex() const { return reportIndex_; }
    void setReportIndex(int index);
    bool showsQuestion() const { return showsQuestion_; }
    void setShowsQuestion(bool shows);
    QString reportId() const;
    QVariant market() const;

    QVariantMap verdict() const { return shown_.verdict; }
    QVariantMap reasons() const { return shown_.reasons; }
    QVariantList facts() const { return shown_.facts; }
    QVariantList tiles() const { return shown_.tiles; }
    QVariantMap actions() const { return shown_.actions; }
    QVariantMap chart() const { return shown_.chart; }
    QVariantMap cost() const { return shown_.cost; }
    QVariantMap evidence() const { return shown_.evidence; }
    QVariantMap rules() const { return shown_.rules; }
    QVariantMap decisions() const { return shown_.decisions; }
    QVariantMap working() const { return shown_.working; }
    QString footer() const { return shown_.footer; }

    bool historyLoading() const { return historyLoading_; }
    QString toast() const { return toast_; }
    QString toastTint() const { return toastTint_; }
    bool offerUSSearch() const { return offerUSSearch_; }
    bool showAllQuotes() const { return showAllQuotes_; }
    void setShowAllQuotes(bool show);
    bool showWorking() const { return showWorking_; }
    void setShowWorking(bool show);
    bool showSources() const { return showSources_; }
    void setShowSources(bool show);

    // A button of the actions row, by its `kind`: "buy" (the buy panel, or the venue's page for
    // Kalshi and Polymarket US), "paper" (a practice trade, told in the toast), "research" (asks for
    // the research sheet) and "venue" (the Polymarket page; when it cannot be opened,
    // offerUSSearch turns on).
    Q_INVOKABLE void press(const QString& kind);
    // Shows `message` as the toast for 2.5 s, on the state's timer; `caution` colours a failure.
    Q_INVOKABLE void flash(const QString& message, bool caution = false);
    Q_INVOKABLE void dismissUSSearch();
    // The view's toggles (the frame's when there is one).
    Q_INVOKABLE void toggleWorking();
    Q_INVOKABLE void toggleSources();
    Q_INVOKABLE void toggleQuotes();
    // Opens a source's web address in the browser (http and https only).
    Q_INVOKABLE bool openLink(const QString& url);
    // Segment widths of the evidence tally and of a meter's bar, for a bar `width` wide.
    Q_INVOKABLE QVariantList tallyWidths(const QVariantList& counts, double width) const;
    Q_INVOKABLE QVariantList meterWidths(const QVariantList& probabilities, double width) const;

    // The price history of the lead outcome, as the chart fetch gives it; also what tests feed in.
    void setPriceHistory(const std::vector<PricePoint>& points);
    // The report shown, when there is one.
    const AnalysisReport* shownReport() const;
    // How many reports have had their costly parts worked out, in every presenter (for tests).
    static int derivations();

    struct Derived;

Q_SIGNALS:
    void frameChanged();
    void stateChanged();
    void reportChanged();
    void showsQuestionChanged();
    // One signal per section, sent only when what that section shows has changed, so an input
    // that touches one section (a toggle, the price history) leaves the others' items alone.
    void verdictChanged();
    void reasonsChanged();
    void factsChanged();
    void tilesChanged();
    void actionsChanged();
    void chartChanged();
    void costChanged();
    void evidenceChanged();
    void rulesChanged();
    void decisionsChanged();
    void workingChanged();
    void footerChanged();
    void togglesChanged();
    void toastChanged();
    void historyLoadingChanged();
    void offerUSSearchChanged();
    // The research button was pressed; the research sheet answers it.
    void researchRequested();

private Q_SLOTS:
    void readFrame();
    void readFrameHistory();
    void readFrameToggles();

private:
    // What the sections show, as QML reads it.
    struct Sections {
        QVariantMap verdict, reasons, actions, chart, cost, evidence, rules, decisions, working;
        QVariantList facts, tiles;
        QString footer;
    };

    void reportReplaced();
    void rebuild();
    Sections sections() const;
    void fetchHistory();
    void setToast(QString text, QString tint);
    void setHistoryLoading(bool loading);
    template <typename T>
    void put(T& shown, T value, void (ReportPresenter::*changed)());

    QPointer<QObject> frame_;
    FollowedState state_;
    std::optional<AnalysisReport> own_;  // a report handed in as a value
    int reportIndex_ = -1;
    bool showsQuestion_ = true;
    std::shared_ptr<const Derived> derived_;
    std::optional<AnswerView::ChartData> chartData_;
    std::uint64_t fetches_ = 0;
    Sections shown_;
    QString toast_;
    QString toastTint_ = QStringLiteral("positive");
    bool offerUSSearch_ = false;
    bool historyLoading_ = false;
    bool showAllQuotes_ = false;
    bool showWorking_ = false;
    bool showSources_ = false;
    bool reading_ = false;  // while the frame's inputs are read: one rebuild at the end
};

}  // namespace ondrika
