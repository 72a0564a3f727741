#include "core/venues/kalshi_fees.h"

#include <cmath>

#include "core/venues/kalshi_records.h"

namespace ondrika {

double KalshiSeries::takerFeeRate() const {
    return feeMultiplier ? *feeMultiplier * KalshiFees::baseRate : KalshiFees::baseRate;
}

namespace KalshiFees {

double fee(double price, double contracts, double rate) {
    if (!(rate > 0 && contracts > 0 && price > 0 && price < 1)) return 0;
    // The order of the products is part of the rule: it fixes the rounding of the doubles.
    double x = contracts * rate;
    x = price * x;
    x = (1 - price) * x;
    // A product that should land on a whole cent may carry a floating-point excess
    // (175.00000000000003 cents); the small subtraction keeps it on that cent.
    const double cents = x * 100 - 0.0000001;
    return std::ceil(cents) / 100;
}

double costPerContract(double price, double contracts, double rate) {
    if (contracts <= 0) return price;
    return price + fee(price, contracts, rate) / contracts;
}

double allIn(const Market& market, double price, double contracts, std::optional<double> rate) {
    const double r = rate ? *rate : market.takerFeeRate.value_or(0);
    if (market.venue != Venue::kalshi) return price + (1 - price) * (price * r);
    return costPerContract(price, contracts, r);
}

}  // namespace KalshiFees
}  // namespace ondrika
