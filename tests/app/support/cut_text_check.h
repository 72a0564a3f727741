#pragma once

#include <QtCore/QStringList>

namespace ondrika::testing {

class LoadedScreen;

// The lines of text shown in the screen's window (its popups included) that are cut with "…" and
// give no way to read the rest, one sentence a line, naming its text. A cut line must still say
// all of itself: its accessible name, or that of what holds it, has the whole text, and with the
// pointer resting on it a tooltip carries the whole text. The check moves the pointer.
QStringList cutTextFaults(const LoadedScreen& screen);

}  // namespace ondrika::testing
