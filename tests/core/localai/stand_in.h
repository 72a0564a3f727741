#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/ai/local_model.h"
#include "core/util/clock.h"
#include "support/fakes.h"
#include "support/fixtures.h"

extern char** environ;

namespace ondrika::testing {

// The stand-in for the server program (see tests/support/programs), built next to the tests.
inline std::filesystem::path standInServer() { return ONDRIKA_STAND_IN_SERVER; }

// A catalogue-like model whose file in `models` tells the stand-in what to do (one directive a
// line: "loading N", "never-ready", "exit CODE TEXT", "say TEXT", "ignore-term").
inline LocalModel standInModel(const std::filesystem::path& models, const std::string& id,
                               const std::string& directives = "loading 2") {
    LocalModel model;
    model.id = id;
    model.displayName = id;
    model.url = "https://models.invalid/ggml-org/" + id + ".gguf";
    model.contextTokens = 4096;
    writeFile(models / model.fileName(), directives + "\n");
    return model;
}

// What the stand-in wrote about itself next to its model file: "started <pid>", "term"...
inline std::vector<std::string> standInEvents(const std::filesystem::path& modelFile) {
    std::ifstream file(modelFile.string() + ".events");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// True once no process has the id (ours are reaped when they end, so the id is free).
inline bool processGone(pid_t pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

// The stand-in servers this process started that have not ended: a runtime's launch returns once
// its child runs the program, so each is found here from then on, before it has written anything.
inline std::vector<std::string> standInChildren() {
    std::vector<std::string> found;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical(standInServer(), error);
    if (error) return found;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream children(task.path() / "children");
        for (std::string pid; children >> pid;) {
            std::error_code gone;
            if (std::filesystem::read_symlink("/proc/" + pid + "/exe", gone) == program) found.push_back(pid);
        }
    }
    return found;
}

// True once the process has ended, reaped or not.
inline bool processEnded(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string id, name, state;
    return !(stat >> id >> name >> state) || state == "Z";
}

// Whether every stand-in server that still runs listens: the one named in the data folder's pid
// file (from its start), every one this process started (a copy that holds no pid file, still
// starting on a busy machine), and every one that has noted its start beside its model in
// `models` (one started elsewhere). A stand-in writes its id to "<model>.listening" once its
// socket accepts.
inline bool serverListening(const std::filesystem::path& data, const std::filesystem::path& models) {
    std::vector<std::string> servers = standInChildren();
    if (std::string pid; std::ifstream(data / "llama-server.pid") >> pid) servers.push_back(pid);
    std::vector<std::string> listening;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(models, error)) {
        const std::filesystem::path model = entry.path().parent_path() / entry.path().stem();
        if (entry.path().extension() == ".listening") {
            if (std::string pid; std::ifstream(entry.path()) >> pid) listening.push_back(pid);
        } else if (entry.path().extension() == ".events") {
            std::string started;
            for (const std::string& line : standInEvents(model)) {
                if (line.starts_with("started ")) started = line.substr(8);
            }
            if (!started.empty()) servers.push_back(started);
        }
    }
    for (const std::string& pid : servers) {
        if (processEnded(pid)) continue;
        if (std::find(listening.begin(), listening.end(), pid) == listening.end()) return false;
    }
    return true;
}

// A pause that moves the fake clock on by the pause (or by `step`) and gives the real server
// process a millisecond of real time. With `settled`, the clock moves only once it holds (30 s of
// real time at most): a server still starting on a busy machine is not timed out by a fake clock
// that ran ahead of it.
class SteppingSleeper final : public Sleeper {
public:
    explicit SteppingSleeper(FakeClock& clock) : clock_(clock) {}
    void sleep(Seconds duration, const CancelToken& cancel) const override {
        cancel.throwIfCancelled();
        if (settled) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!settled() && std::chrono::steady_clock::now() < until && !cancel.isCancelled()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        const int count = ++pauses;
        clock_.advance(step.value_or(duration));
        if (onPause) onPause(count);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cancel.throwIfCancelled();
    }
    mutable std::atomic<int> pauses = 0;
    std::optional<Seconds> step;
    std::function<void(int)> onPause;  // runs inside each pause with its number, from 1
    std::function<bool()> settled;     // what the clock waits for before it moves

private:
    FakeClock& clock_;
};

// A process of our own started from an argument vector, its standard output and input on the
// given descriptors where there are some; killed and reaped when the value goes.
class Spawned {
public:
    explicit Spawned(const std::vector<std::string>& arguments, int outputFd = -1, int inputFd = -1) {
        std::vector<std::string> copy = arguments;
        std::vector<char*> argv;
        for (auto& argument : copy) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
        if (inputFd >= 0) posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Spawned() { end(); }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;
    pid_t pid() const { return pid_; }
    // True once it has ended; it stays to be reaped.
    bool ended() const {
        siginfo_t info{};
        return pid_ > 0 && ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
    }
    // Kills and reaps it, if that has not happened yet.
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        reap();
    }
    // Waits for it to end by itself and reaps it; its wait status.
    int reap() {
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
};

// A process started through a go-between that exits at once, so that it is nobody's child here:
// like a server whose application has gone, it belongs to whichever process adopts orphans. Its
// output goes nowhere. Killed when the value goes.
class Orphan {
public:
    explicit Orphan(const std::vector<std::string>& arguments) {
        std::vector<std::string> copy = arguments;
        std::vector<char*> argv;
        for (auto& argument : copy) argv.push_back(argument.data());
        argv.push_back(nullptr);
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0) return;
        // Between fork and exec only calls that are safe in a copy of a threaded process.
        const pid_t middle = ::fork();
        if (middle == 0) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                const int nothing = ::open("/dev/null", O_RDWR);
                ::dup2(nothing, 0);
                ::dup2(nothing, 1);
                ::dup2(nothing, 2);
                ::execv(argv[0], argv.data());
                ::_exit(127);
            }
            [[maybe_unused]] const ssize_t written = ::write(channel[1], &pid, sizeof pid);
            ::_exit(0);
        }
        ::close(channel[1]);
        if (middle > 0) {
            if (::read(channel[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = -1;
            int status = 0;
            ::waitpid(middle, &status, 0);
        }
        ::close(channel[0]);
        if (pid_ > 0) handle_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    }
    ~Orphan() {
        if (handle_ < 0) return;
        ::syscall(SYS_pidfd_send_signal, handle_, SIGKILL, nullptr, 0);
        ::close(handle_);
    }
    Orphan(const Orphan&) = delete;
    Orphan& operator=(const Orphan&) = delete;
    pid_t pid() const { return pid_; }
    // True once it has ended.
    bool ended() const {
        pollfd ready{handle_, POLLIN, 0};
        return handle_ >= 0 && ::poll(&ready, 1, 0) > 0;
    }

private:
    pid_t pid_ = -1;
    int handle_ = -1;
};

// Waits up to `limit` of real time for `condition`, checking every millisecond. The limit only
// keeps a broken test from hanging: starting programs on a loaded machine (or under
// ThreadSanitizer) can take seconds.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(60000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace ondrika::testing
