#pragma once

#include <QtCore/QStringList>

namespace ondrika::testing {

class LoadedScreen;

// What keeps Tab and Shift+Tab from going through the controls of a loaded screen (its window is
// shown, so that keys reach it) in reading order, one sentence a fault. The controls are the
// shown, enabled items that take the focus on Tab, inside the open popup that holds the keyboard
// when there is one. From the control read first, Tab has to reach every control once, in reading
// order, and come round to the first; Shift+Tab the same way back; no press keeps the focus where it
// is or sends it outside the controls, and the control that Tab brings the focus to shows whole in
// the window (its page scrolls to it). Reading order: of two controls in one row (the vertical
// centre of one lies within the other), the one on the left comes first; of two in one column
// (they overlap side to side), the one above. Two that share neither row nor column, as in two
// columns side by side, may come in either order.
QStringList tabOrderFaults(const LoadedScreen& screen);

}  // namespace ondrika::testing
