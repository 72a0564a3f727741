#pragma once

// The sizes behind the design kit's frames and marks, in points (logical pixels).
namespace ondrika {

namespace ContentColumn {
// The width a column of at most `maximum` gets when `offered` is available; it is centred in the
// offered width, and when less than `maximum` is offered the content gets what there is.
double width(double offered, double maximum);
}  // namespace ContentColumn

namespace PageFrame {
inline constexpr double columnMaximum = 1080;
inline constexpr double sideMargin = 32;
inline constexpr double topMargin = 18;
inline constexpr double bottomMargin = 40;
inline constexpr double spacing = 22;
// The content column of a page `pageWidth` wide: min(1080, pageWidth - 64).
double columnWidth(double pageWidth);
}  // namespace PageFrame

namespace LimeBar {
inline constexpr double height = 7;
// The fill of a bar `width` wide showing the fraction `p`: max(7, width x p) with p held to 0..1,
// so at least a dot as wide as the bar is high; a negative or unknown fraction shows the dot.
double fillWidth(double p, double width);
}  // namespace LimeBar

namespace ExploreSkeleton {
inline constexpr int columns = 3;
inline constexpr double columnMinimum = 288;
inline constexpr double gap = 16;
// The width of each of the grid's three columns in `offered`: they share it, never below 288
// (the grid is then wider than offered and centred on it).
double columnWidth(double offered);
}  // namespace ExploreSkeleton

namespace BrandMark {
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};
inline constexpr Rgb violet{143, 130, 255};
inline constexpr Rgb green{61, 214, 140};
inline constexpr double violetOpacity = 0.95;
inline constexpr double greenOpacity = 0.75;

// Two circles of one diameter, centred vertically, each moved `offset` from the square's centre
// (the violet one left, the green one right).
struct Geometry {
    double diameter = 0;
    double offset = 0;
};
Geometry geometry(double size);
}  // namespace BrandMark

}  // namespace ondrika
