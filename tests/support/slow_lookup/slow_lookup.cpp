#include "support/slow_lookup/slow_lookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <mutex>
#include <thread>

namespace ondrika::testing::SlowLookup {
namespace {

struct Setting {
    std::mutex mutex;
    std::string host;
    std::chrono::milliseconds delay{0};
    int started = 0;
};

Setting& setting() {
    // Never destroyed: a slow lookup may still be asleep on a resolver thread at exit.
    static Setting* const shared = new Setting();
    return *shared;
}

using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

Lookup nextLookup() {
    static const Lookup next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next;
}

}  // namespace

void set(const std::string& host, std::chrono::milliseconds delay) {
    Setting& shared = setting();
    std::lock_guard lock(shared.mutex);
    shared.host = host;
    shared.delay = delay;
    shared.started = 0;
}

int started() {
    Setting& shared = setting();
    std::lock_guard lock(shared.mutex);
    return shared.started;
}

}  // namespace ondrika::testing::SlowLookup

extern "C" int getaddrinfo(const char* __restrict node, const char* __restrict service,
                           const addrinfo* __restrict hints, addrinfo** __restrict result) {
    using namespace ondrika::testing::SlowLookup;
    std::chrono::milliseconds delay{0};
    {
        auto& shared = setting();
        std::lock_guard lock(shared.mutex);
        if (node && !shared.host.empty() && shared.host == node) {
            delay = shared.delay;
            ++shared.started;
        }
    }
    if (delay.count() > 0) {
        std::this_thread::sleep_for(delay);
        return EAI_NONAME;
    }
    const Lookup next = nextLookup();
    return next ? next(node, service, hints, result) : EAI_FAIL;
}
