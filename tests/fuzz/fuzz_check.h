#pragma once

// What every fuzz target shares: the input as text, a check that stops the run with a message
// (so the fuzzer keeps the input that broke it), and the round trip of a stored record.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/util/error.h"
#include "core/util/json.h"

namespace ondrika::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Stops the run: a broken property is a finding, as a crash is.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) broken(what);
}

// Runs `read`; the errors the core documents (its own, with a sentence) are an answer, anything
// else escapes and stops the run.
template <class Read>
void tolerating(Read read) {
    try {
        read();
    } catch (const Error&) {
    }
}

// The first byte picks one of `count` readers; the rest is that reader's input.
struct Picked {
    std::size_t which = 0;
    std::string_view rest;
};
inline Picked pick(std::string_view input, std::size_t count) {
    if (input.empty()) return {0, input};
    return {static_cast<unsigned char>(input.front()) % count, input.substr(1)};
}

// Written, read back and written again: the second writing equals the first, and the record read
// from it equals the one read before. A record that holds a number JSON cannot carry is refused
// on write (EncodeError), which ends the check; what the writer wrote must read back.
template <class T, class Write, class Read>
void roundTrip(const T& value, Write write, Read read) {
    Json first;
    try {
        first = write(value);
    } catch (const EncodeError&) {
        return;
    }
    const T again = read(JsonDocument(first).root());
    const Json second = write(again);
    check(second == first, "a record read back writes differently");
    const T third = read(JsonDocument(second).root());
    // A number a record holds as not-a-number by design (written by leaving it out) is unequal to
    // itself; such records are compared by what they write.
    if constexpr (std::equality_comparable<T>) {
        check(third == again || write(third) == second, "a record read back twice differs");
    }
}

}  // namespace ondrika::fuzz
