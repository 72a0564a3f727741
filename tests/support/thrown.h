#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <optional>

namespace ondrika::testing {

// The error `call` throws, or nullopt (and a test failure) when it throws nothing of that type.
template <class E, class Call>
std::optional<E> thrown(Call call) {
    try {
        call();
    } catch (const E& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "threw another error: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "threw nothing";
    return std::nullopt;
}

}  // namespace ondrika::testing
