#pragma once

class QQmlEngine;

namespace ondrika {

// Makes the screens (import Ondrika.Views), the state's presenters and controllers they bind to
// (import Ondrika.State), the shared pieces and the design kit known to the engine. Safe to call
// for every engine.
void addViewsModule(QQmlEngine& engine);

}  // namespace ondrika
