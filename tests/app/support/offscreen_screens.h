#pragma once

namespace ondrika::testing {

// Before the QGuiApplication is made: when the program draws off screen, gives the off-screen
// platform two screens, the first at one pixel per point and a second at two (device pixel ratio
// 2, from its doubled logical dots per inch, which is how Qt scales a window to a screen), so
// renders can be made at either. A platform named in full (with options) is left alone.
void describeOffscreenScreens();

}  // namespace ondrika::testing
