#pragma once

#include <optional>

#include "core/util/error.h"
#include "support/thrown.h"

namespace ondrika::testing {

// The DecodeError that `decode` throws, or nullopt when it reads without one.
template <class Decode>
std::optional<DecodeError> decodeFailure(Decode decode) {
    return thrown<DecodeError>(decode);
}

}  // namespace ondrika::testing
