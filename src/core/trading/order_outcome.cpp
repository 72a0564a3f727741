#include "core/trading/order_outcome.h"

#include <optional>
#include <string>

#include "core/trading/exchange_records.h"
#include "core/util/json.h"
#include "core/util/text.h"

namespace ondrika {

namespace {

std::optional<double> amount(const std::string& text) { return json::numberFromText(Text::trim(text)); }

}  // namespace

OrderOutcome OrderOutcome::read(const OrderResult& result, double wantedShares, bool sell) {
    const std::string status = Text::lowercase(result.status);
    if (status == "delayed" || status == "live") return pending();
    if (status == "unmatched") return notFilled();

    const std::optional<double> shares = amount(sell ? result.makingAmount : result.takingAmount);
    const std::optional<double> dollars = amount(sell ? result.takingAmount : result.makingAmount);
    if (shares && dollars && *shares > 0) {
        if (wantedShares * 0.99 <= *shares + 0.01) return filled(*shares, *dollars);
        return partial(*shares, *dollars, wantedShares);
    }
    if (status != "matched" && shares && *shares == 0) return notFilled();
    return unknown();
}

}  // namespace ondrika
