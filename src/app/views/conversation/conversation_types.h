#pragma once

namespace ondrika {

// The home page's, the composer's, the thread's and the report frame's presenters, under the
// import Ondrika.State.
void registerConversationTypes();

}  // namespace ondrika
