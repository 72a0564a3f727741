#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The arithmetic behind a coin-price question's rough chance: what the question asks, the
// coin's yearly volatility from hourly closes, and the zero-drift lognormal chance of Yes.
namespace ondrika::VolEstimate {

enum class Kind {
    touch,  // the price reaches the line at any time before the end date
    above,  // the price is above the line at the end date
    below,  // the price is below the line at the end date
};

const char* rawValue(Kind kind);                  // "touch", "above", "below"
std::optional<Kind> kindFromRaw(std::string_view raw);  // exactly those three words

// What a question asks. None for a range ("between") or an up-or-down question, and for one
// that names no movement. Reach, hit, dip below and their kin come first: "hit above" touches.
std::optional<Kind> kind(std::string_view question);

// Annualised volatility of hourly closes: the sample deviation of the hourly log returns times
// √8760. A close that is not above 0 breaks the chain on both sides; none with fewer than 24 returns.
std::optional<double> volatility(const std::vector<double>& hourlyCloses);

// The chance in 0...1 that the question resolves Yes; none unless spot, line, vol and years
// (to the end date) are all above 0.
std::optional<double> chance(Kind kind, double spot, double line, double vol, double years);

}  // namespace ondrika::VolEstimate
