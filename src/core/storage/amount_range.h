#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ondrika {

// What a record's load does with an amount a document holds outside what the program itself
// would store (a document edited by hand): the amount goes back to `fallback`, and `corrected`
// gets one line for the log naming the document, the key and both values. A NaN is never in range.
void keepInRange(double& amount, double low, double high, double fallback, std::string_view document,
                 std::string_view key, std::vector<std::string>& corrected);

}  // namespace ondrika
