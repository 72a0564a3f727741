#pragma once

#include <optional>

#include "core/util/error.h"

namespace ondrika::testing {

// The error of type E that `call` throws, or nullopt when it throws none (other errors pass).
template <class E, class Call>
std::optional<E> errorOf(Call call) {
    try {
        call();
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

// The DecodeError that `decode` throws, or nullopt when it reads without one.
template <class Decode>
std::optional<DecodeError> decodeFailure(Decode decode) {
    return errorOf<DecodeError>(decode);
}

}  // namespace ondrika::testing
