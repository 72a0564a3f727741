#include "support/slow_lookup/slow_lookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ondrika::testing::SlowLookup {
namespace {

struct Setting {
    std::mutex mutex;
    std::condition_variable changed;
    std::string host;
    int releases = 0;  // each release() lets go of the lookups held before it
    int started = 0;
    int finished = 0;
    int waiting = 0;
};

Setting& setting() {
    // Never destroyed: a held lookup may still wait on a resolver thread at exit.
    static Setting* const shared = new Setting();
    return *shared;
}

using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

Lookup nextLookup() {
    static const Lookup next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next;
}

}  // namespace

void hold(const std::string& host) {
    Setting& shared = setting();
    std::lock_guard lock(shared.mutex);
    shared.host = host;
    shared.started = 0;
    shared.finished = 0;
}

void release() {
    Setting& shared = setting();
    {
        std::lock_guard lock(shared.mutex);
        shared.host.clear();
        ++shared.releases;
    }
    shared.changed.notify_all();
    std::unique_lock lock(shared.mutex);
    shared.changed.wait_for(lock, std::chrono::seconds(10), [&] { return shared.waiting == 0; });
}

int started() {
    Setting& shared = setting();
    std::lock_guard lock(shared.mutex);
    return shared.started;
}

int finished() {
    Setting& shared = setting();
    std::lock_guard lock(shared.mutex);
    return shared.finished;
}

}  // namespace ondrika::testing::SlowLookup

extern "C" int getaddrinfo(const char* __restrict node, const char* __restrict service,
                           const addrinfo* __restrict hints, addrinfo** __restrict result) {
    using namespace ondrika::testing::SlowLookup;
    {
        auto& shared = setting();
        std::unique_lock lock(shared.mutex);
        if (node && !shared.host.empty() && shared.host == node) {
            const int releases = shared.releases;
            ++shared.started;
            ++shared.waiting;
            shared.changed.wait_for(lock, std::chrono::minutes(1), [&] { return shared.releases != releases; });
            ++shared.finished;
            --shared.waiting;
            shared.changed.notify_all();
            return EAI_NONAME;
        }
    }
    const Lookup next = nextLookup();
    return next ? next(node, service, hints, result) : EAI_FAIL;
}
