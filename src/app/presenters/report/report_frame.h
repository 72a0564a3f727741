#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QVariant>

#include "core/analysis/analysis_report.h"
#include "core/models/price_point.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"

namespace ondrika {

class AppState;

// What a report's chart and its price lines know once the lead outcome's price history has come:
// the last 30 days before the analysis with the analysed price appended, the day's range, the
// move over the week before and a price seen after the analysis.
struct ReportHistory {
    struct WeekMove {
        double change = 0;  // analysed price minus the price a week before
        double from = 0;
        TimePoint at;
        friend bool operator==(const WeekMove&, const WeekMove&) = default;
    };

    std::vector<double> history;
    std::optional<TimePoint> historyStart;
    std::optional<std::pair<double, double>> dayRange;  // (low, high)
    std::optional<WeekMove> weekMove;
    std::optional<double> priceNow;

    friend bool operator==(const ReportHistory&, const ReportHistory&) = default;
};

// Which of the report's thirteen sections stand in the column; the others are always placed
// (a section with nothing to show takes no room of its own).
struct ReportSections {
    bool callReasons = false;        // 2: there is a bet call
    bool banner = false;             // 4: fresh news, and the verdict is not decided by a game
    bool chart = false;              // 7: the chart panel beside the cost panel
    bool findings = false;           // 8: a judgement with news claims
    bool decisions = false;          // 10: the typed answers of the AI
    bool noAINote = false;           // 10: neither a judgement nor decisions
    bool screenshotCaution = false;  // 11: prices read from a screenshot
    friend bool operator==(const ReportSections&, const ReportSections&) = default;
};

// The inputs of the fresh-news banner (section 4).
struct BannerInputs {
    bool actionable = false;  // the verdict acts on news: buy or newsLeans
    std::string outcome;      // the first outcome's name, "Yes" without outcomes
    std::optional<std::string> other;  // the second outcome's name on a two-outcome market
    friend bool operator==(const BannerInputs&, const BannerInputs&) = default;
};

namespace ReportLead {
// The pick's outcome, else the bet call's side, else 0.
std::int64_t index(const AnalysisReport& report, const Clock& clock);
// The outcome's name at `lead`, "Yes" outside the outcomes.
std::string name(const AnalysisReport& report, std::int64_t lead);
// The outcome's price at `lead`, 0 outside the outcomes.
double marketP(const AnalysisReport& report, std::int64_t lead);
// The fair probability at `lead` when the estimate has one, else marketP.
double fairP(const AnalysisReport& report, std::int64_t lead);
}  // namespace ReportLead

namespace ReportFrameRules {
// The chart state from the lead outcome's points (oldest first), the analysis and its price.
ReportHistory window(const std::vector<PricePoint>& points, const AnalysisReport& report, double marketP);
ReportSections sections(const AnalysisReport& report, std::size_t historyCount, const Clock& clock);
BannerInputs banner(const AnalysisReport& report, const Clock& clock);
// Section 11's sentence, naming the market's category ("other venue" without one).
std::string screenshotCaution(const Market& market);
// The lead outcome's token when the report's market is on Polymarket: the chart's history is read
// for it; none means no fetch.
std::optional<std::string> chartToken(const AnalysisReport& report, std::int64_t lead);
// The research sheet's demo switch: on only for exactly "1".
bool demoResearch(const QString& value);
// The title of the alert shown when the market's page cannot be opened: the website's host name
// (of `website`, a base address) and " isn't loading".
QString siteAlertTitle(const std::string& website);
}  // namespace ReportFrameRules

// One report view's frame: the report it shows with its lead outcome, the section conditions, the
// banner's inputs, the chart state read for the lead outcome, and the view state its sections
// share (toggles, the toast, the research sheet and the market-page alert). The frame hands itself
// to every section as `frame`. The price history is read off the GUI thread once per report id;
// the answer for a report that has since been replaced is dropped.
class ReportFrame : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* state READ state WRITE setState NOTIFY stateChanged)
    // An AnalysisReport.
    Q_PROPERTY(QVariant report READ report WRITE setReport NOTIFY reportChanged)
    Q_PROPERTY(bool showsQuestion READ showsQuestion WRITE setShowsQuestion NOTIFY showsQuestionChanged)
    Q_PROPERTY(QString reportId READ reportId NOTIFY reportChanged)
    Q_PROPERTY(QVariant market READ market NOTIFY reportChanged)
    // The state's clock when the frame was last given a state or report (relative dates count from it).
    Q_PROPERTY(QDateTime now READ now NOTIFY reportChanged)
    // Lead outcome
    Q_PROPERTY(int leadIndex READ leadIndex NOTIFY reportChanged)
    Q_PROPERTY(QString leadName READ leadName NOTIFY reportChanged)
    Q_PROPERTY(double marketP READ marketP NOTIFY reportChanged)
    Q_PROPERTY(double fairP READ fairP NOTIFY reportChanged)
    // Sections
    Q_PROPERTY(bool showsCallReasons READ showsCallReasons NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsBanner READ showsBanner NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsChart READ showsChart NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsFindings READ showsFindings NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsDecisions READ showsDecisions NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsNoAINote READ showsNoAINote NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsScreenshotCaution READ showsScreenshotCaution NOTIFY sectionsChanged)
    Q_PROPERTY(QString screenshotCaution READ screenshotCaution NOTIFY reportChanged)
    // Fresh-news banner inputs: a FreshNews, or null.
    Q_PROPERTY(QVariant freshNews READ freshNews NOTIFY reportChanged)
    Q_PROPERTY(bool bannerActionable READ bannerActionable NOTIFY reportChanged)
    Q_PROPERTY(QString bannerOutcome READ bannerOutcome NOTIFY reportChanged)
    Q_PROPERTY(QVariant bannerOther READ bannerOther NOTIFY reportChanged)  // string or null
    // Chart state
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)
    Q_PROPERTY(QDateTime historyStart READ historyStart NOTIFY historyChanged)  // invalid: none
    Q_PROPERTY(bool hasDayRange READ hasDayRange NOTIFY historyChanged)
    Q_PROPERTY(double dayLow READ dayLow NOTIFY historyChanged)
    Q_PROPERTY(double dayHigh READ dayHigh NOTIFY historyChanged)
    Q_PROPERTY(bool hasWeekMove READ hasWeekMove NOTIFY historyChanged)
    Q_PROPERTY(double weekChange READ weekChange NOTIFY historyChanged)
    Q_PROPERTY(double weekFrom READ weekFrom NOTIFY historyChanged)
    Q_PROPERTY(QDateTime weekAt READ weekAt NOTIFY historyChanged)
    Q_PROPERTY(bool hasPriceNow READ hasPriceNow NOTIFY historyChanged)
    Q_PROPERTY(double priceNow READ priceNow NOTIFY historyChanged)
    // View state shared by the sections
    Q_PROPERTY(bool showWorking READ showWorking WRITE setShowWorking NOTIFY viewStateChanged)
    Q_PROPERTY(bool showSources READ showSources WRITE setShowSources NOTIFY viewStateChanged)
    Q_PROPERTY(bool showAllQuotes READ showAllQuotes WRITE setShowAllQuotes NOTIFY viewStateChanged)
    Q_PROPERTY(bool researching READ researching WRITE setResearching NOTIFY viewStateChanged)
    Q_PROPERTY(bool offerUSSearch READ offerUSSearch WRITE setOfferUSSearch NOTIFY viewStateChanged)
    Q_PROPERTY(QString toast READ toast NOTIFY viewStateChanged)  // empty: none
    // The market-page alert's title, naming the Polymarket website's host.
    Q_PROPERTY(QString siteAlertTitle READ siteAlertTitle NOTIFY stateChanged)

public:
    explicit ReportFrame(QObject* parent = nullptr);
    ~ReportFrame() override;

    QObject* state() const;
    void setState(QObject* state);
    QVariant report() const;
    void setReport(const QVariant& report);
    void setReport(const AnalysisReport& report);
    bool showsQuestion() const { return showsQuestion_; }
    void setShowsQuestion(bool shows);

    const std::optional<AnalysisReport>& reportValue() const { return report_; }
    const ReportHistory& chart() const { return chart_; }
    const ReportSections& sections() const { return sections_; }

    QString reportId() const;
    QDateTime now() const;
    QVariant market() const;
    int leadIndex() const { return static_cast<int>(lead_); }
    QString leadName() const;
    double marketP() const;
    double fairP() const;
    bool showsCallReasons() const { return sections_.callReasons; }
    bool showsBanner() const { return sections_.banner; }
    bool showsChart() const { return sections_.chart; }
    bool showsFindings() const { return sections_.findings; }
    bool showsDecisions() const { return sections_.decisions; }
    bool showsNoAINote() const { return sections_.noAINote; }
    bool showsScreenshotCaution() const { return sections_.screenshotCaution; }
    QString screenshotCaution() const;
    QVariant freshNews() const;
    bool bannerActionable() const { return banner_.actionable; }
    QString bannerOutcome() const { return QString::fromStdString(banner_.outcome); }
    QVariant bannerOther() const;
    QVariantList history() const;
    QDateTime historyStart() const;
    bool hasDayRange() const { return chart_.dayRange.has_value(); }
    double dayLow() const { return chart_.dayRange ? chart_.dayRange->first : 0; }
    double dayHigh() const { return chart_.dayRange ? chart_.dayRange->second : 0; }
    bool hasWeekMove() const { return chart_.weekMove.has_value(); }
    double weekChange() const { return chart_.weekMove ? chart_.weekMove->change : 0; }
    double weekFrom() const { return chart_.weekMove ? chart_.weekMove->from : 0; }
    QDateTime weekAt() const;
    bool hasPriceNow() const { return chart_.priceNow.has_value(); }
    double priceNow() const { return chart_.priceNow.value_or(0); }

    bool showWorking() const { return showWorking_; }
    void setShowWorking(bool show);
    bool showSources() const { return showSources_; }
    void setShowSources(bool show);
    bool showAllQuotes() const { return showAllQuotes_; }
    void setShowAllQuotes(bool show);
    bool researching() const { return researching_; }
    void setResearching(bool researching);
    bool offerUSSearch() const { return offerUSSearch_; }
    void setOfferUSSearch(bool offer);
    QString toast() const { return toast_; }
    QString siteAlertTitle() const;

    // The market-page alert's action: opens the US exchange's search page for the market's
    // question in the browser and closes the alert; false when nothing could be opened.
    Q_INVOKABLE bool searchOnPolymarketUS();
    // Shows a short confirmation for 2.5 s; each call starts its own count.
    Q_INVOKABLE void flash(const QString& message);
    // How many price-history reads this frame has started (tests follow the fetch with it).
    int fetches() const { return fetches_; }

Q_SIGNALS:
    void stateChanged();
    void reportChanged();
    void showsQuestionChanged();
    void sectionsChanged();
    void historyChanged();
    void viewStateChanged();
    // The price-history read of the current report ended (applied, failed or empty).
    void fetchEnded();

private:
    const Clock& clock() const;
    void derive();
    void fetch();

    QPointer<AppState> state_;
    std::optional<AnalysisReport> report_;
    bool showsQuestion_ = false;
    std::int64_t lead_ = 0;
    ReportSections sections_;
    BannerInputs banner_;
    ReportHistory chart_;
    std::string fetchedFor_;  // the report id whose history was asked for
    std::uint64_t generation_ = 0;
    CancelToken fetchCancel_;
    int fetches_ = 0;

    bool showWorking_ = false;
    bool showSources_ = false;
    bool showAllQuotes_ = false;
    bool researching_ = ReportFrameRules::demoResearch(qEnvironmentVariable("ONDRIKA_DEMO_RESEARCH"));
    bool offerUSSearch_ = false;
    QString toast_;
};

}  // namespace ondrika
