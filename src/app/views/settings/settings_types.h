#pragma once

namespace ondrika {

// The settings window's and the first-run sheet's presenters, under the import Ondrika.State.
void registerSettingsTypes();

}  // namespace ondrika
