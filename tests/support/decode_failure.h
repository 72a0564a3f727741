#pragma once

#include <optional>

#include "core/util/error.h"

namespace ondrika::testing {

// The DecodeError that `decode` throws, or nullopt when it reads without one.
template <class Decode>
std::optional<DecodeError> decodeFailure(Decode decode) {
    try {
        decode();
    } catch (const DecodeError& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace ondrika::testing
