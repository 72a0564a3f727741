#include "app/design/layout_rules.h"

#include <algorithm>

namespace ondrika {

double ContentColumn::width(double offered, double maximum) {
    return std::clamp(offered, 0.0, std::max(maximum, 0.0));
}

double PageFrame::columnWidth(double pageWidth) {
    return ContentColumn::width(pageWidth - 2 * sideMargin, columnMaximum);
}

BrandMark::Geometry BrandMark::geometry(double size) {
    return {0.66 * size, 0.17 * size};
}

}  // namespace ondrika
