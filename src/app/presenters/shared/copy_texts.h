#pragma once

#include <string>

#include "core/trading/copy_rules.h"

// The wording of copy trading that more than one screen shows. Pure.
namespace ondrika::CopyTexts {

// The question before copies place real orders, with the limits in whole dollars: the trading
// settings ask it when live orders are switched on, and the copy card when copying starts so.
std::string liveOrdersMessage(const CopyRules& rules);

}  // namespace ondrika::CopyTexts
