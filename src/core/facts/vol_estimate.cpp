#include "core/facts/vol_estimate.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/util/json_records.h"
#include "core/util/regex.h"
#include "core/util/text.h"

namespace ondrika::VolEstimate {
namespace {

constexpr double kSqrtHoursPerYear = 93.59487165438073;  // √8760, hours in a 365-day year

struct KindPattern {
    Kind kind;
    const char* pattern;
};

// Searched in this order; the first that matches anywhere decides.
constexpr KindPattern kKindPatterns[] = {
    {Kind::touch, R"(\b(reach|hit|touch|dip to|dip below|fall to|drop to|sink to|climb to|rise to)\b)"},
    {Kind::above, R"(\b(above|over|greater than|higher than|at least)\b)"},
    {Kind::below, R"(\b(below|under|less than|lower than)\b)"},
};

const std::vector<Regex>& kindRegexes() {
    static const std::vector<Regex> regexes = [] {
        std::vector<Regex> result;
        for (const auto& row : kKindPatterns) result.emplace_back(row.pattern);
        return result;
    }();
    return regexes;
}

bool usable(double close) { return std::isfinite(close) && close > 0; }

double normalCDF(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

}  // namespace

const char* rawValue(Kind kind) {
    switch (kind) {
        case Kind::touch: return "touch";
        case Kind::above: return "above";
        case Kind::below: return "below";
    }
    return "touch";
}

std::optional<Kind> kindFromRaw(std::string_view raw) {
    static constexpr Kind kinds[] = {Kind::touch, Kind::above, Kind::below};
    return json::caseOf(raw, kinds, [](Kind kind) { return rawValue(kind); });
}

std::optional<Kind> kind(std::string_view question) {
    const std::string text = Text::lowercase(question);
    if (text.find("between") != std::string::npos) return std::nullopt;
    if (text.find(" up ") != std::string::npos && text.find(" down") != std::string::npos) return std::nullopt;
    if (text.find("up or down") != std::string::npos) return std::nullopt;
    const auto& regexes = kindRegexes();
    for (std::size_t i = 0; i < regexes.size(); ++i) {
        if (regexes[i].searchWithinLimit(text)) return kKindPatterns[i].kind;
    }
    return std::nullopt;
}

std::optional<double> volatility(const std::vector<double>& hourlyCloses) {
    std::vector<double> returns;
    for (std::size_t i = 1; i < hourlyCloses.size(); ++i) {
        if (usable(hourlyCloses[i - 1]) && usable(hourlyCloses[i])) {
            returns.push_back(std::log(hourlyCloses[i] / hourlyCloses[i - 1]));
        }
    }
    if (returns.size() < 24) return std::nullopt;
    double mean = 0;
    for (const double r : returns) mean += r;
    mean /= static_cast<double>(returns.size());
    double squares = 0;
    for (const double r : returns) squares += (r - mean) * (r - mean);
    const double variance = squares / static_cast<double>(returns.size() - 1);
    return std::sqrt(variance) * kSqrtHoursPerYear;
}

std::optional<double> chance(Kind kind, double spot, double line, double vol, double years) {
    // Written as "not above 0" so that NaN fails too.
    if (!(spot > 0) || !(line > 0) || !(vol > 0) || !(years > 0)) return std::nullopt;
    const double s = vol * std::sqrt(years);
    switch (kind) {
        case Kind::above:
        case Kind::below: {
            const double d = (std::log(spot / line) - s * s / 2) / s;
            return kind == Kind::above ? normalCDF(d) : 1 - normalCDF(d);
        }
        case Kind::touch: {
            // Reflection rule: twice the chance of ending beyond the line.
            const double x = std::abs(std::log(line / spot)) / s;
            return std::min(2 * (1 - normalCDF(x)), 1.0);
        }
    }
    return std::nullopt;
}

}  // namespace ondrika::VolEstimate
