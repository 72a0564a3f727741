#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/models/market.h"
#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

struct KalshiSeries;
struct KalshiEventInfo;

// One market of the Kalshi markets reply. Only "ticker" is required; every other key that is
// missing, null or of the wrong type reads as absent ("title", deprecated by the venue, as empty). Prices are dollars (0 to 1):
// the venue sends each both as a "_dollars" key and as whole cents, and the dollar key wins.
// Instants stay text here; the mapping parses them.
struct KalshiMarketDTO {
    std::string ticker;
    std::optional<std::string> eventTicker;  // "SERIES-REST", pieces joined by "-"
    std::string title;
    std::optional<std::string> subtitle;
    std::optional<std::string> category;
    std::optional<std::string> rulesPrimary;
    std::optional<std::string> closeTime;
    std::optional<std::string> expectedExpiration;
    std::optional<double> yesBid;
    std::optional<double> yesAsk;
    std::optional<double> lastPrice;
    std::optional<double> previousPrice;
    std::optional<double> volume;     // contracts traded in all
    std::optional<double> volume24h;  // contracts traded in the last 24 hours
    std::optional<double> liquidity;  // dollars
    std::optional<double> yesBidSize;  // contracts at the best bid
    std::optional<double> yesAskSize;  // contracts at the best ask
    std::optional<std::string> status;  // "active", "closed", "finalized", ... as the venue writes it

    friend bool operator==(const KalshiMarketDTO&, const KalshiMarketDTO&) = default;

    // Past its close: trading has ended for good (closed, determined, disputed, amended,
    // finalized, or the older "settled"). A paused market ("inactive") has not closed.
    bool closed() const { return status && closedStatus(*status); }
    static bool closedStatus(std::string_view status);

    // The Yes price worth trusting: the mid of a tight, sane book, else a last trade that sits
    // inside the book on a market that has traded; none otherwise.
    std::optional<double> reliablePrice() const;
    // Dollars resting at the best bid and ask; none when that is nothing.
    std::optional<double> topOfBookDollars() const;

    // The shared market record, or none when there is no reliable price. `siblings` are the
    // other markets of the same event (this one may be among them).
    std::optional<Market> toMarket(const std::optional<KalshiSeries>& series,
                                   const std::optional<KalshiEventInfo>& event,
                                   const std::vector<KalshiMarketDTO>& siblings) const;
};

// One page of the markets reply. A market that fails to decode fails the whole page.
struct KalshiPage {
    std::vector<KalshiMarketDTO> markets;
    std::optional<std::string> cursor;
    friend bool operator==(const KalshiPage&, const KalshiPage&) = default;
};

// One series. Nothing is required: any JSON object reads as a series.
struct KalshiSeries {
    KalshiSeries() = default;
    KalshiSeries(std::string ticker, std::optional<std::string> category = std::nullopt,
                          std::optional<std::string> feeType = std::nullopt,
                          std::optional<double> feeMultiplier = std::nullopt)
        : ticker(std::move(ticker)),
          category(std::move(category)),
          feeType(std::move(feeType)),
          feeMultiplier(feeMultiplier) {}

    std::string ticker;
    std::optional<std::string> category;
    std::optional<std::string> feeType;
    std::optional<double> feeMultiplier;
    friend bool operator==(const KalshiSeries&, const KalshiSeries&) = default;

    // The base rate scaled by the fee multiplier, unbounded; the base rate without one.
    double takerFeeRate() const;
};

// One event. Only "event_ticker" is required.
struct KalshiEventInfo {
    // The venue's "product_metadata" object; only its scope is read.
    struct Meta {
        std::optional<std::string> competition_scope;
        friend bool operator==(const Meta&, const Meta&) = default;
    };

    KalshiEventInfo() = default;
    KalshiEventInfo(std::string eventTicker, std::string title, std::optional<std::string> subTitle,
                    bool mutuallyExclusive, std::optional<std::string> scope = std::nullopt)
        : eventTicker(std::move(eventTicker)),
          title(std::move(title)),
          subTitle(std::move(subTitle)),
          mutuallyExclusive(mutuallyExclusive),
          scope(std::move(scope)) {}

    std::string eventTicker;
    std::string title;
    std::optional<std::string> subTitle;
    bool mutuallyExclusive = false;
    std::optional<std::string> scope;  // "Game" marks a game event
    friend bool operator==(const KalshiEventInfo&, const KalshiEventInfo&) = default;
};

// The milestone of one game event.
struct KalshiMilestone {
    std::optional<TimePoint> start;
    std::optional<TimePoint> end;
    std::optional<std::string> statusWord;  // as the venue writes it
    friend bool operator==(const KalshiMilestone&, const KalshiMilestone&) = default;

    // The milestone of `event` in one milestones reply: first by its primary event tickers,
    // then by its main game event ticker, compared exactly. None for anything unreadable.
    static std::optional<KalshiMilestone> parse(std::string_view body, const std::string& event);
};

// Readers; each throws DecodeError naming the key when a required field fails.
KalshiMarketDTO kalshiMarketFromJson(JsonView json);
KalshiPage kalshiPageFromJson(JsonView json);
KalshiSeries kalshiSeriesFromJson(JsonView json);
KalshiEventInfo kalshiEventFromJson(JsonView json);
// None when the value is not an object or its scope is present but not text.
std::optional<KalshiEventInfo::Meta> kalshiEventMetaFromJson(JsonView json);

}  // namespace ondrika
