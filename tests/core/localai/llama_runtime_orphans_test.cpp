// Servers left behind: the pid file, strays of an earlier run, a second copy of the application,
// and the application dying with its server running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "core/localai/llama_runtime.h"
#include "runtime_fixture.h"

namespace ondrika {
namespace {

using testing::eventually;
using testing::Orphan;
using testing::processGone;
using testing::Spawned;
using testing::standInEvents;
using testing::standInServer;
using testing::TempDir;
using namespace std::chrono_literals;

class LlamaRuntimeOrphansTest : public testing::RuntimeTest {
protected:
    // The server's command line on a model file.
    static std::vector<std::string> serverOn(const std::filesystem::path& modelFile) {
        testing::writeFile(modelFile, "loading 0\n");
        return {standInServer().string(), "-m", modelFile.string(), "--host", "127.0.0.1", "--port",
                std::to_string(LlamaRuntime::freePort()), "-c", "4096"};
    }
    // The server on a model file, as `Process` (an Orphan or a Spawned), once it has written its
    // start, so that its arguments can be read. Its port is free when picked, but on a busy
    // machine another program may take it before the server binds it: that server ends without
    // a start, and another is started on another port.
    template <class Process>
    static std::unique_ptr<Process> started(const std::filesystem::path& modelFile) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            auto server = std::make_unique<Process>(serverOn(modelFile));
            bool wroteStart = false;
            EXPECT_TRUE(eventually([&] {
                wroteStart = !standInEvents(modelFile).empty();
                return wroteStart || server->ended();
            }));
            if (wroteStart) return server;
        }
        throw std::runtime_error("no server started on " + modelFile.string());
    }
    // A server as an earlier run of the application left it: the program on a model file, its
    // application gone.
    static std::unique_ptr<Orphan> leftBehind(const std::filesystem::path& modelFile) {
        return started<Orphan>(modelFile);
    }
    static bool askedToEnd(const std::filesystem::path& modelFile) {
        const auto events = standInEvents(modelFile);
        return std::find(events.begin(), events.end(), "term") != events.end();
    }
};

TEST_F(LlamaRuntimeOrphansTest, TheServerInThePidFileIsAskedToEndBeforeANewStart) {
    const auto earlier = leftBehind(models / "earlier.gguf");
    testing::writeFile(data.path() / "llama-server.pid", " " + std::to_string(earlier->pid()) + " \n");

    runtime->ensureRunning(model("light"));
    EXPECT_TRUE(eventually([&] { return earlier->ended(); }));  // by itself, on SIGTERM
    EXPECT_EQ(standInEvents(models / "earlier.gguf").back(), "term");
    EXPECT_EQ(pidFileText(), std::to_string(*runtime->serverPid()));
}

TEST_F(LlamaRuntimeOrphansTest, APidFileNamingAnythingElseSignalsNothing) {
    Spawned unrelated({"sleep", "30"});
    const auto otherFolder = leftBehind(data.path() / "elsewhere" / "theirs.gguf");
    // A second copy of the application is its parent: this process runs the same program.
    const auto servedCopy = started<Spawned>(models / "running.gguf");
    struct Case {
        const char* name;
        std::string text;
        bool kept;  // what is not a number stays, for the next start's stop to remove
    };
    const Case cases[] = {
        {"a process of another program", std::to_string(unrelated.pid()), false},
        {"the program on another models folder", std::to_string(otherFolder->pid()), false},
        {"a server of a running copy", std::to_string(servedCopy->pid()), false},
        {"this very process", std::to_string(::getpid()), false},
        {"letters", "llama", true},
        {"zero", "0", true},
        {"a negative number", "-1", true},
        {"beyond 32 bits", "99999999999", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(data.path() / "llama-server.pid", c.text);
        runtime->reapOrphans();
        EXPECT_EQ(pidFileExists(), c.kept);
    }
    runtime->ensureRunning(model("light"));
    EXPECT_EQ(pidFileText(), std::to_string(*runtime->serverPid()));
    EXPECT_FALSE(processGone(unrelated.pid()));
    EXPECT_FALSE(otherFolder->ended());
    EXPECT_FALSE(processGone(servedCopy->pid()));
    EXPECT_FALSE(askedToEnd(data.path() / "elsewhere" / "theirs.gguf"));
    EXPECT_FALSE(askedToEnd(models / "running.gguf"));
}

TEST_F(LlamaRuntimeOrphansTest, StraysOfThisFolderAreEndedAndOthersLeftAlone) {
    const auto stray = leftBehind(models / "stray.gguf");
    const auto theirs = leftBehind(data.path() / "elsewhere" / "theirs.gguf");
    const auto servedCopy = started<Spawned>(models / "running.gguf");

    runtime->reapOrphans();
    EXPECT_TRUE(stray->ended());
    EXPECT_EQ(standInEvents(models / "stray.gguf").back(), "term");
    EXPECT_FALSE(theirs->ended());
    EXPECT_FALSE(processGone(servedCopy->pid()));
    EXPECT_FALSE(askedToEnd(models / "running.gguf"));

    // The runtime's own server is not a stray.
    runtime->ensureRunning(model("light"));
    const pid_t own = *runtime->serverPid();
    runtime->reapOrphans();
    EXPECT_FALSE(processGone(own));
    EXPECT_EQ(runtime->serverPid(), own);
}

TEST_F(LlamaRuntimeOrphansTest, ASecondCopyRunsItsOwnServerAndTouchesNoOther) {
    runtime->ensureRunning(model("light"));
    const pid_t first = *runtime->serverPid();

    LlamaRuntime second(models, options());
    second.ensureRunning(model("strong"));
    const pid_t seconds = *second.serverPid();
    second.reapOrphans();
    EXPECT_FALSE(processGone(first));
    EXPECT_EQ(pidFileText(), std::to_string(first));

    // The copy that keeps the pid file leaves the other's server alone, also when it starts anew.
    runtime->reapOrphans();
    runtime->ensureRunning(model("pro"));
    EXPECT_FALSE(askedToEnd(models / "strong.gguf"));
    EXPECT_EQ(second.serverPid(), seconds);

    second.stop();
    EXPECT_EQ(pidFileText(), std::to_string(*runtime->serverPid()));
}

// Reads one line from `fd`, waiting a minute at most.
std::string readLine(int fd) {
    std::string line;
    // Generous: the line comes once a program has started a server, which takes seconds on a
    // loaded machine; the limit only keeps a broken test from hanging.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char c = 0;
        if (::read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

// Puts a fresh copy of the holder program at `target`, as an upgrade does: a new file under the
// old name, so that a copy still running the old one reads its own program as gone.
void install(const std::filesystem::path& target) {
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::path fresh = target;
    fresh += ".new";
    std::filesystem::copy_file(ONDRIKA_RUNTIME_HOLDER, fresh, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(fresh, target);
}

TEST_F(LlamaRuntimeOrphansTest, AServerIsLeftAloneWhenItsParentsOrThisCopysProgramIsUnknown) {
    // Two copies of the application, each run from an install folder: the sweeping copy takes
    // the data folder's lock first; the other, started after it, runs its own server.
    struct Case {
        const char* name;
        bool sameInstall;      // the other copy runs from the sweeping copy's folder
        bool replaceSweeping;  // an upgrade replaces the sweeping copy's program before the other starts
        bool replaceOther;     // an upgrade replaces the other copy's program once it runs
        bool ended;
    };
    const Case cases[] = {
        {"both run the same program", true, false, false, false},
        {"this copy's program replaced since it started", true, true, false, false},
        {"the parent's program replaced since it started", false, false, true, false},
        // The design's own reading: a parent running another program is not this application.
        {"the parent runs another program", false, false, false, true},
    };
    const TempDir installs;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sweepingProgram = installs.path() / std::to_string(index) / "sweeping" / "ondrika";
        const auto otherProgram = c.sameInstall ? sweepingProgram : installs.path() / std::to_string(index) / "other" / "ondrika";
        install(sweepingProgram);
        if (!c.sameInstall) install(otherProgram);
        const std::string modelName = "held" + std::to_string(index++);
        model(modelName, "loading 1");

        int toSweeping[2], fromSweeping[2];
        ASSERT_EQ(::pipe2(toSweeping, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(fromSweeping, O_CLOEXEC), 0);
        Spawned sweeping({sweepingProgram.string(), models.string(), "--sweep"}, fromSweeping[1], toSweeping[0]);
        ::close(toSweeping[0]);
        ::close(fromSweeping[1]);
        EXPECT_EQ(readLine(fromSweeping[0]), "ready");
        if (c.replaceSweeping) install(sweepingProgram);

        int fromOther[2];
        ASSERT_EQ(::pipe2(fromOther, O_CLOEXEC), 0);
        Spawned other({otherProgram.string(), models.string(), modelName + ".gguf"}, fromOther[1]);
        ::close(fromOther[1]);
        const std::string line = readLine(fromOther[0]);
        ::close(fromOther[0]);
        ASSERT_FALSE(line.empty()) << "the other copy did not start a server";
        if (c.replaceOther) install(otherProgram);

        ASSERT_EQ(::write(toSweeping[1], "\n", 1), 1);
        EXPECT_EQ(readLine(fromSweeping[0]), "swept");
        EXPECT_EQ(askedToEnd(models / (modelName + ".gguf")), c.ended);

        ::close(toSweeping[1]);  // the sweeping copy ends, giving up the lock for the next case
        ::close(fromSweeping[0]);
        EXPECT_TRUE(WIFEXITED(sweeping.reap()));
    }
}

TEST_F(LlamaRuntimeOrphansTest, KillingTheApplicationLeavesNoServerBehind) {
    // Orphans come to this process, so that it sees the server end and can reap it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    model("held", "loading 1");
    Spawned holder({ONDRIKA_RUNTIME_HOLDER, models.string(), "held.gguf"}, pipe[1]);
    ::close(pipe[1]);
    const std::string line = readLine(pipe[0]);
    ::close(pipe[0]);
    ASSERT_FALSE(line.empty()) << "the holder did not start a server";
    const pid_t server = std::stoi(line);
    EXPECT_FALSE(processGone(server));

    holder.end();  // SIGKILL: no chance to stop anything
    int status = 0;
    bool ended = false;
    EXPECT_TRUE(eventually([&] {
        ended = ::waitpid(server, &status, WNOHANG) == server;
        return ended;
    }));
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

}  // namespace
}  // namespace ondrika
