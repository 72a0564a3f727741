#pragma once

// The program's name and face on the desktop, as its desktop entry (app.ondrika.desktop) names
// them: the application's name (the X window class a taskbar matches with the entry's
// StartupWMClass), the entry's own name (the taskbar and the notifications find the entry by it)
// and the window icon.
namespace ondrika::DesktopIdentity {

// Gives the running application its name, its entry and the brand mark as its window icon: from
// the icon theme where Ondrika is installed, else drawn here. Called once the application exists.
void apply();

}  // namespace ondrika::DesktopIdentity
