#pragma once

namespace ondrika {

// The big-money screen's controller and the copy-trading card's presenter, under Ondrika.State.
void registerBigmoneyTypes();

}  // namespace ondrika
