#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ondrika {

// A SHA-256 digest computed piece by piece, as the bytes arrive (OpenSSL underneath).
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    void update(const void* bytes, std::size_t count);
    // Starts afresh, as if nothing had been fed.
    void reset();
    // The digest of everything fed so far. The state is left as it was, so more may follow.
    Digest digest() const;
    // The digest as 64 lower-case hex digits.
    std::string hexDigest() const;

    // The digest of one text, in hex.
    static std::string hex(std::string_view bytes);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace ondrika
