#include "core/util/wipe.h"

#include <openssl/crypto.h>

namespace ondrika {

void wipe(void* data, std::size_t size) {
    if (data && size > 0) OPENSSL_cleanse(data, size);
}

}  // namespace ondrika
