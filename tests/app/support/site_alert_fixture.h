#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <chrono>
#include <string>

#include "app/state/opener.h"
#include "app/support/fixture_state.h"
#include "core/analysis/analysis_report.h"

namespace ondrika::testing {

// Keeps the addresses the state hands on, as the browser would get them.
class KeptPages final : public Opener {
public:
    QStringList pages;

protected:
    bool deliver(const QUrl& url) override {
        pages << QString::fromUtf8(url.toEncoded());
        return true;
    }
};

// A finished analysis of a Polymarket market, an hour old: "Open on Polymarket" tries the venue's
// website, which the fake world does not serve (its home page is a 404), and brings up the alert.
inline AnalysisReport billReport(const std::string& id) {
    AnalysisReport report;
    report.id = id;
    report.createdAt = FixtureState::now - std::chrono::hours(1);
    report.market.venue = Venue::polymarket;
    report.market.venueID = "bill-1";
    report.market.slug = "will-the-bill-pass";
    report.market.question = "Will the bill pass?";
    report.market.outcomes = {{"Yes", 0.40, {}}, {"No", 0.60, {}}};
    return report;
}

}  // namespace ondrika::testing
