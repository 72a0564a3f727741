#include "core/util/sha256.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

#include "core/util/encoding.h"

namespace ondrika {

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
    ~State() { EVP_MD_CTX_free(context); }
};

namespace {

EVP_MD_CTX* freshContext() {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context) throw std::bad_alloc();
    if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context);
        throw std::runtime_error("SHA-256 is not available");
    }
    return context;
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) { state_->context = freshContext(); }

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* bytes, std::size_t count) {
    if (count == 0) return;
    if (EVP_DigestUpdate(state_->context, bytes, count) != 1) throw std::runtime_error("SHA-256 update failed");
}

void Sha256::update(std::string_view bytes) { update(bytes.data(), bytes.size()); }

void Sha256::reset() {
    if (EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
}

Sha256::Digest Sha256::digest() const {
    // Finished on a copy, so that the running state can take more bytes.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> copy(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!copy) throw std::bad_alloc();
    Digest digest{};
    unsigned int length = 0;
    if (EVP_MD_CTX_copy_ex(copy.get(), state_->context) != 1 ||
        EVP_DigestFinal_ex(copy.get(), digest.data(), &length) != 1 || length != digest.size()) {
        throw std::runtime_error("SHA-256 could not be finished");
    }
    return digest;
}

std::string Sha256::hexDigest() const {
    const Digest value = digest();
    return toHex(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
}

std::string Sha256::hex(std::string_view bytes) {
    Sha256 hasher;
    hasher.update(bytes);
    return hasher.hexDigest();
}

}  // namespace ondrika
