// The program's end: the inference server's bounded stop, the saves still waiting, no core dumps.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "app/shell/lifecycle.h"
#include "core/ai/local_model.h"
#include "core/localai/llama_runtime.h"
#include "core/storage/save_queue.h"
#include "support/fixtures.h"
#include "support/scoped_env.h"

namespace ondrika {
namespace {

using std::chrono::steady_clock;

// Checks how the process ends by acting on real processes and looking at what they leave behind.
// The server test starts a child through the runtime, stops it, and then probes its pid: the
// signal fails with ESRCH only once the process has been reaped, as a zombie would still accept
// it. The other two tests change or end the whole process, so they run in a forked child and
// report through its exit status or the file it wrote.
bool gone(pid_t pid) { return ::kill(pid, SIGKILL) == -1 && errno == ESRCH; }

// A stand-in server started through the real runtime, on real time; `directives` tell it how to
// behave (the model file is its instructions).
struct RunningServer {
    // The model's fields are set before its file name is asked for, and the file is written before
    // the runtime starts the server that reads it.
    explicit RunningServer(const std::string& directives) {
        std::filesystem::create_directories(models);
        model.id = "stand-in";
        model.displayName = "Stand-in";
        model.url = "https://models.invalid/stand-in.gguf";
        model.contextTokens = 2048;
        testing::writeFile(models / model.fileName(), directives + "\n");
        runtime->ensureRunning(model);
    }

    // The order of these members matters: the folder exists before the path derived from it, and
    // the environment variable is set before the runtime is made. Destruction runs in reverse, so
    // the runtime goes first, while the variable and the folder are still in place.
    testing::TempDir data;
    std::filesystem::path models = data.path() / "models";
    testing::ScopedEnv engine{"ONDRIKA_LLAMA_SERVER", ONDRIKA_STAND_IN_SERVER};
    std::unique_ptr<LlamaRuntime> runtime = std::make_unique<LlamaRuntime>(models);
    LocalModel model;
};

TEST(Lifecycle, boundedStopEndsTheServerWithinTheLimitAndLeavesNoChild) {
    for (const char* directives : {"loading 0", "loading 0\nignore-term"}) {
        RunningServer server(directives);
        // Taken before the stop, because the runtime no longer reports a pid afterwards.
        const auto pid = server.runtime->serverPid();
        ASSERT_TRUE(pid.has_value()) << directives;

        const auto started = steady_clock::now();
        EXPECT_TRUE(Lifecycle::boundedStop(*server.runtime)) << directives;
        EXPECT_LT(steady_clock::now() - started, Lifecycle::stopLimit) << directives;

        EXPECT_FALSE(server.runtime->serverPid().has_value());
        EXPECT_TRUE(gone(*pid)) << directives;
        // Nothing of ours is left to reap.
        int status = 0;
        // With WNOHANG a child still running would give 0 and an unreaped one its pid; -1 with
        // ECHILD means there is no child at all. This covers every child of the test program, so
        // other tests must reap theirs too.
        EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

TEST(Lifecycle, refuseCoreDumpsLeavesTheProcessNotDumpableWithNoCoreLimit) {
    // In a child of its own, so the test program stays as it was.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        rlimit allowed{RLIM_INFINITY, RLIM_INFINITY};
        ::getrlimit(RLIMIT_CORE, &allowed);
        // Raises the soft limit as far as the hard one allows and makes the process dumpable, so
        // that the call under test has something to undo where core dumps were already off.
        allowed.rlim_cur = allowed.rlim_max;
        ::setrlimit(RLIMIT_CORE, &allowed);
        ::prctl(PR_SET_DUMPABLE, 1);
        Lifecycle::refuseCoreDumps();
        rlimit core{};
        const bool limited = ::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
        const bool dumpable = ::prctl(PR_GET_DUMPABLE) != 0;
        ::_exit((limited ? 0 : 1) | (dumpable ? 2 : 0));
    }
    // The exit status carries two bits: 1 for a core limit left above 0 and 2 for a process still
    // dumpable, so 3 means both failed.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the core file limit is not 0";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the process is still dumpable";
}

TEST(Lifecycle, aTerminationWritesTheSavesStillWaitingBeforeTheProcessEnds) {
    testing::TempDir data;
    // In a child of its own: the termination ends the process.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false, released = false;
        SaveQueue saves(std::make_shared<LocalStore>(data.path()), nullptr);
        // The queue is handed over and the watch set up before the signal is sent; unwatched,
        // SIGTERM would kill the child and WIFEXITED would be false.
        Lifecycle::handOverSaves(&saves);
        Lifecycle::watchTermination();
        // This save blocks inside its callback until released, which keeps the queue busy. The
        // locals it captures by reference stay alive because the child never leaves this block.
        saves.save("log", [&] {
            std::unique_lock lock(mutex);
            held = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
            return Json(1);
        });
        {
            // Waits until the first save is really running, so the second one has to queue behind
            // it.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return held; });
        }
        saves.save("log", [] { return Json(2); });  // waits behind the running save
        ::kill(::getpid(), SIGTERM);
        {
            // Released only after the signal was sent, so the termination is requested with one
            // save running and one waiting.
            const std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
        // A loop, since pause returns after a handled signal and the child must never run on into
        // the parent's checks.
        for (;;) ::pause();  // the termination thread ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testing::readFile(data / "log.json"), "2\n") << "the newest value was not written before the end";
}

}  // namespace
}  // namespace ondrika
