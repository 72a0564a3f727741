#pragma once

#include <optional>

namespace ondrika::testing {

// The exception of type `E` that `call` throws, or nullopt when it returns without one (any
// other exception goes through).
template <class E, class Call>
std::optional<E> thrown(Call call) {
    try {
        call();
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace ondrika::testing
