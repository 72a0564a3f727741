#include "app/design/palette.h"

namespace ondrika {

PaletteTokens::PaletteTokens(QObject* parent) : QObject(parent) {}

}  // namespace ondrika
