#pragma once

class QQmlEngine;

namespace ondrika {

// Makes the shared pieces importable by `engine` as "import Ondrika.Pieces" (the design kit
// comes with them), and gives the engine the one picture network with its disk cache.
void addPiecesModule(QQmlEngine& engine);

}  // namespace ondrika
