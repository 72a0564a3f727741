#include "app/design/layout_rules.h"

#include <algorithm>
#include <cmath>

namespace ondrika {

double ContentColumn::width(double offered, double maximum) {
    return std::clamp(offered, 0.0, std::max(maximum, 0.0));
}

double PageFrame::columnWidth(double pageWidth) {
    return ContentColumn::width(pageWidth - 2 * sideMargin, columnMaximum);
}

double LimeBar::fillWidth(double p, double width) {
    const double shown = std::isnan(p) || p < 0 ? 0 : std::min(p, 1.0);
    return std::max(height, width * shown);
}

double ExploreSkeleton::columnWidth(double offered) {
    return std::max(columnMinimum, (offered - (columns - 1) * gap) / columns);
}

BrandMark::Geometry BrandMark::geometry(double size) {
    return {0.66 * size, 0.17 * size};
}

}  // namespace ondrika
