#pragma once

namespace ondrika::Accessibility {

// How screen readers see what Qt 6.4 gets wrong or cannot say on its own, for the whole process
// (later calls do nothing):
// - every button of Qt Quick (the kit's and Qt's own controls) reports whether it is greyed out:
//   Qt reads a Qt Quick item's state from its Accessible properties alone, which have no word for
//   "disabled". Its role, name, checked state and actions stay the ones Qt gives it; one that shows
//   or hides a part and declares a bool `expanded` reports itself expandable, and open or closed;
// - a one-line text field reads out what it shows: a password field's mask, never the secret; a
//   password field, whose Accessible.name Qt hides, is named by its `accessibleName` property;
// - a ReaderScope that is hidden holds nothing a screen reader can reach, and one that is shown
//   holds only what is shown: hidden items inside it stay out of the tree, with all they hold.
void install();

}  // namespace ondrika::Accessibility
