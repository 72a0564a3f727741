#pragma once

namespace ondrika {

// Registers the research sheet's controller under Ondrika.State.
void registerResearchTypes();

}  // namespace ondrika
