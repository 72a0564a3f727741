#pragma once

namespace ondrika {

// The presenters of the Portfolio and Track record pages, under Ondrika.State.
void registerPortfolioTypes();

}  // namespace ondrika
