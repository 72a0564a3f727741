/*
 * Tests an amount against inclusive bounds and swaps a rejected one for the fallback, not the
 * nearer bound.
 */
#include "core/storage/amount_range.h"

#include <fmt/format.h>

namespace ondrika {

void keepInRange(double& amount, double low, double high, double fallback, std::string_view document,
                 std::string_view key, std::vector<std::string>& corrected) {
    if (amount >= low && amount <= high) return;
    // Must come before the assignment, which overwrites the rejected amount reported here.
    corrected.push_back(fmt::format("{}: {} {} is out of range, so {} is used", document, key, amount, fallback));
    amount = fallback;
}

}  // namespace ondrika
