#include "app/design/layout_rules.h"

#include <algorithm>

namespace ondrika {

double Column::width(double offered, double maximum) {
    return std::clamp(offered, 0.0, std::max(maximum, 0.0));
}

double Page::columnWidth(double pageWidth) {
    return Column::width(pageWidth - 2 * sideMargin, columnMaximum);
}

BrandMark::Geometry BrandMark::geometry(double size) {
    return {0.66 * size, 0.17 * size};
}

}  // namespace ondrika
