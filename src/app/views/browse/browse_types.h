#pragma once

namespace ondrika {

// Makes the browse screens' presenters known to QML under the import Ondrika.State (Explore,
// Picks and the price-mistakes panel), and the market card's ring under Ondrika.Views.
void registerBrowseTypes();

}  // namespace ondrika
