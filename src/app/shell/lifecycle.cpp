#include "app/shell/lifecycle.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/localai/llama_runtime.h"
#include "core/storage/save_queue.h"

namespace ondrika::Lifecycle {

namespace {

std::atomic<LlamaRuntime*> runtimeSlot{nullptr};
std::atomic<SaveQueue*> savesSlot{nullptr};
int wakeWrite = -1;  // the pipe the handler writes to

void onTerminate(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

void refuseCoreDumps() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

bool boundedStop(LlamaRuntime& runtime, std::chrono::milliseconds limit) {
    // Shared with the stopping thread, which may outlive this wait.
    struct Done {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    std::thread([&runtime, done] {
        try {
            runtime.stop();
        } catch (...) {
            // A failed stop is as good as a finished one here: the process ends either way.
        }
        const std::lock_guard lock(done->mutex);
        done->done = true;
        done->changed.notify_all();
    }).detach();
    std::unique_lock lock(done->mutex);
    return done->changed.wait_for(lock, limit, [&] { return done->done; });
}

void handOver(LlamaRuntime* runtime) { runtimeSlot.store(runtime); }

LlamaRuntime* handedOver() { return runtimeSlot.load(); }

void handOverSaves(SaveQueue* saves) { savesSlot.store(saves); }

void finishSaves() {
    if (SaveQueue* saves = savesSlot.load()) saves->flush();
}

void watchTermination() {
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    wakeWrite = wake[1];
    const int wakeRead = wake[0];
    std::thread([wakeRead] {
        char byte = 0;
        while (::read(wakeRead, &byte, 1) < 0 && errno == EINTR) {
        }
        // What the user last assigned reaches its file, as it would have before a synchronous
        // save returned.
        finishSaves();
        if (LlamaRuntime* runtime = handedOver()) boundedStop(*runtime);
        ::_exit(0);
    }).detach();
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace ondrika::Lifecycle
