#pragma once

namespace ondrika {

// Makes the browse screens' presenters known to QML under the import Ondrika.State (Explore,
// Picks and the price-mistakes panel).
void registerBrowseTypes();

}  // namespace ondrika
