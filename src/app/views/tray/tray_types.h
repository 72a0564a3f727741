#pragma once

namespace ondrika {

// The tray's types under the import Ondrika.State: the menu-bar popover's presenter.
void registerTrayTypes();

}  // namespace ondrika
