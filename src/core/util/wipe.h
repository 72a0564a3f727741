#pragma once

#include <cstddef>

// Wiping memory that held a secret (a private key, an API secret, a passphrase) before it is
// given back: the one way the core does it.
namespace ondrika {

// Overwrites `size` bytes with zeros in a way the compiler may not leave out as a dead store.
void wipe(void* data, std::size_t size);

// The elements of a string or byte vector, up to its size.
template <class Buffer>
void wipe(Buffer& buffer) {
    wipe(buffer.data(), buffer.size() * sizeof(*buffer.data()));
}

// Wipes a buffer when it goes out of scope, however the scope is left:
// std::string text = ...; WipeOnExit wiping(text);
template <class Buffer>
class WipeOnExit {
public:
    explicit WipeOnExit(Buffer& buffer) : buffer_(buffer) {}
    ~WipeOnExit() { wipe(buffer_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    Buffer& buffer_;
};

}  // namespace ondrika
