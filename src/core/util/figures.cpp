#include "core/util/figures.h"

#include <fmt/printf.h>

namespace ondrika::Figures {

std::string groupThousands(std::string_view digits) {
    // Built front to back: inserting into the digits trips a false alarm of g++ 12 at -O3.
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string grouped(double value, int decimals) {
    const std::string plain = fmt::sprintf("%.*f", decimals, value);
    const std::size_t first = plain.starts_with('-') ? 1 : 0;
    const std::size_t end = plain.find_first_not_of("0123456789", first);
    const std::size_t whole = (end == std::string::npos ? plain.size() : end) - first;
    // "inf" and "nan" have no digits to group.
    if (whole == 0) return plain;
    return plain.substr(0, first) + groupThousands(std::string_view(plain).substr(first, whole)) +
           plain.substr(first + whole);
}

}  // namespace ondrika::Figures
