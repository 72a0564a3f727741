#include "app/presenters/shared/copy_texts.h"

#include <fmt/printf.h>

#include "app/state/fmt.h"

namespace ondrika::CopyTexts {

std::string liveOrdersMessage(const CopyRules& rules) {
    return fmt::sprintf(
        "Ondrika will buy up to $%s per trade and $%s per day from your Polymarket account whenever a copied "
        "wallet buys. Copied traders can be wrong, and you can lose this money. You can stop at any time with "
        "“Stop copying”.",
        Fmt::number(rules.perTradeUSD, 0), Fmt::number(rules.dailyCapUSD, 0));
}

}  // namespace ondrika::CopyTexts
