#pragma once

namespace ondrika {

// Makes the report sections' presenter known to QML under the import Ondrika.State.
void registerReportTypes();

}  // namespace ondrika
