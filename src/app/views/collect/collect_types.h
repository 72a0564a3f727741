#pragma once

namespace ondrika {

// The collect-winnings panel's controller and the winnings card's presenter, under Ondrika.State.
void registerCollectTypes();

}  // namespace ondrika
