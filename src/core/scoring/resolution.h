#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/cancel.h"
#include "core/util/clock.h"

namespace ondrika {

class PolymarketClient;
class KalshiClient;

// Grading key -> whether that outcome won. A grading key is a Polymarket outcome's token id, or
// "kalshi:" and a Kalshi ticker, which stands for that market's Yes side. A missing key is
// unresolved.
using Winners = std::map<std::string, bool>;

// What the venues answered: the keys of markets with a winner, and the keys of markets that
// closed without one (split 50/50, both prices "0", a Kalshi result that is empty or "scalar").
// A void market is graded as such once and never asked about again.
struct Grades {
    Winners winners;
    std::set<std::string> voided;
    friend bool operator==(const Grades&, const Grades&) = default;
};

// A set of resolution answers.
struct Resolution {
    Winners winners;
    std::optional<TimePoint> resolvedAt;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// Settled Polymarket outcomes by token id: 20 ids a request, one request after another. Open
// markets and markets not settled exactly at "1" and "0" get no entry. One failed request fails
// the whole read.
namespace PolymarketResolution {
Winners resolutions(const PolymarketClient& client, const std::vector<std::string>& tokenIDs,
                    const CancelToken& cancel = {});
// The same reads, with the tokens of closed markets settled at all "0.5" or all "0" as void.
Grades grades(const PolymarketClient& client, const std::vector<std::string>& tokenIDs,
              const CancelToken& cancel = {});
// Winners of a JSON array of market objects; anything else gives an empty map. Never throws.
Winners parseWinners(std::string_view body);
Grades parseGrades(std::string_view body);
}  // namespace PolymarketResolution

// Settled Kalshi markets by "kalshi:" key: 50 tickers a request, one after another. The venue
// moves markets settled before its cutoff out of "/markets"; tickers a batch's reply leaves out are
// asked once more, in one request, at "/historical/markets". A failed batch is skipped; the read
// fails (with the last error) only when nothing at all was read.
namespace KalshiResolution {
inline constexpr std::string_view keyPrefix = "kalshi:";
std::string gradeKey(std::string_view ticker);
Winners resolutions(const KalshiClient& client, const std::vector<std::string>& keys,
                    const CancelToken& cancel = {});
// The same reads, with finalized or settled markets whose result is "" or "scalar" as void.
Grades grades(const KalshiClient& client, const std::vector<std::string>& keys, const CancelToken& cancel = {});
// Winners of {"markets": [...]}: finalized or settled markets whose result is yes or no (any
// case). Never throws.
Winners parseResults(std::string_view body);
Grades parseGrades(std::string_view body);
}  // namespace KalshiResolution

}  // namespace ondrika
