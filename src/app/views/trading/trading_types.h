#pragma once

namespace ondrika {

// The buy and sell panels' controllers, under the import Ondrika.State.
void registerTradingTypes();

}  // namespace ondrika
