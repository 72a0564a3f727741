#pragma once

namespace ondrika {

struct OrderResult;

// What became of a real buy or sell, read from the venue's reply to it.
struct OrderOutcome {
    enum class Kind {
        filled,     // all of it (within 1 %): `shares` for `dollars`
        partial,    // `shares` of `wanted`, for `dollars`
        pending,    // the venue is still working on it ("delayed", "live")
        notFilled,  // nothing was traded
        unknown,    // accepted, but the reply does not say how much traded: check the positions
    };
    Kind kind = Kind::unknown;
    double shares = 0;
    double dollars = 0;  // spent on a buy, received for a sell
    double wanted = 0;   // partial only

    static OrderOutcome filled(double shares, double dollars) { return {Kind::filled, shares, dollars, 0}; }
    static OrderOutcome partial(double shares, double dollars, double wanted) {
        return {Kind::partial, shares, dollars, wanted};
    }
    static OrderOutcome pending() { return {Kind::pending, 0, 0, 0}; }
    static OrderOutcome notFilled() { return {Kind::notFilled, 0, 0, 0}; }
    static OrderOutcome unknown() { return {Kind::unknown, 0, 0, 0}; }

    // The venue's reply read by its status word (any case) and its amounts, which are shares and
    // dollars as decimal text (see OrderResult); for a sell the shares are the making amount.
    //  - "delayed" or "live": pending; "unmatched": not filled.
    //  - Both amounts readable and shares above 0: filled when they reach 99 % of `wantedShares`
    //    (with a hundredth of slack), else partial.
    //  - Otherwise an accepted order is never taken for a fill: "matched" without such amounts, or
    //    a reply that says nothing readable, is unknown; a readable 0 shares is not filled.
    static OrderOutcome read(const OrderResult& result, double wantedShares, bool sell);

    friend bool operator==(const OrderOutcome&, const OrderOutcome&) = default;
};

}  // namespace ondrika
