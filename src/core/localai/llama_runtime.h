#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ai/local_model.h"
#include "core/ai/local_model_runtime.h"
#include "core/networking/http_client.h"
#include "core/util/clock.h"
#include "core/util/error.h"

namespace ondrika {

class ChildProcess;
class HeldProcess;
class ProcessTable;

// Why the built-in AI's server could not be had. what() is the user's sentence.
class LlamaRuntimeError : public Error {
public:
    enum class Kind { failedToStart, engineMissing, modelMissing };

    // "The built-in AI couldn't start. " followed by the message (the server's last output, or the
    // system's reason it could not be launched).
    static LlamaRuntimeError failedToStart(const std::string& message);
    // "The built-in AI engine is missing from this copy of Ondrika. Reinstall the app."
    static LlamaRuntimeError engineMissing();
    // "The AI model hasn't finished downloading yet."
    static LlamaRuntimeError modelMissing();

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }  // failedToStart only

private:
    LlamaRuntimeError(Kind kind, std::string message, const std::string& sentence);
    Kind kind_;
    std::string message_;
};

// The application's one owner of the inference server (llama-server): at most one child process,
// for one catalogue model at a time, on a free port of 127.0.0.1. It finds the program, starts it,
// waits until it answers its health path, reuses it while the same model is asked for, switches
// models by stopping and starting, stops it after a while unused and when told to (at quit), and
// ends servers an earlier run left behind. The server's recent output is kept to explain a failed
// start.
//
// Files beside the models folder, in the data folder: "llama-server.pid" (the running server's
// process id, decimal digits) and "llama-server.lock", held while the runtime lives so that only
// one copy of the application at a time manages the pid file and ends left-over servers; a copy
// that cannot take it runs its own server but never touches another's.
//
// Every operation may be called from any thread. A caller that asks for a model while its server
// is starting waits for that same start.
class LlamaRuntime final : public LocalModelRuntime {
public:
    static constexpr Seconds defaultIdleTimeout{600};
    static constexpr Seconds startLimit{240};     // for the server to answer its health path
    static constexpr Seconds healthPause{0.5};    // between health requests
    static constexpr Seconds healthTimeout{2};    // idle timeout of one health request
    static constexpr int fallbackPort = 18731;
    // How many times one start launches the server, each time on a new port, while it ends before
    // answering its health path (another program may take the port before the server binds it).
    static constexpr int startAttempts = 3;

    struct Options {
        const Clock* clock = nullptr;      // nullptr: the system clock
        const Sleeper* sleeper = nullptr;  // nullptr: real pauses
        HTTPClient http;                   // for the health requests
        // How long a server has to end after SIGTERM before it is killed.
        Seconds terminateGrace{1.5};
        // Where the server program is; engineURL() when not given.
        std::function<std::optional<std::filesystem::path>()> findEngine;
        // Where other processes are looked at and signalled; nullptr: the system's.
        const ProcessTable* processes = nullptr;
        // The port each launch offers the server; freePort() when not given.
        std::function<int()> pickPort;
    };

    // Nothing is started; nothing is read or written until asked.
    explicit LlamaRuntime(std::filesystem::path modelsDirectory);
    LlamaRuntime(std::filesystem::path modelsDirectory, Options options);
    // Stops the server.
    ~LlamaRuntime() override;
    LlamaRuntime(const LlamaRuntime&) = delete;
    LlamaRuntime& operator=(const LlamaRuntime&) = delete;

    // "models" in the data folder (LocalStore::defaultDirectory(), which ONDRIKA_DATA_DIR moves).
    static std::filesystem::path defaultModelsDirectory();
    // The server program: the first executable file of engineCandidates(); looked up afresh on
    // every call.
    static std::optional<std::filesystem::path> engineURL();
    // In order: the path in ONDRIKA_LLAMA_SERVER (when set), "llama-server" in the application's
    // own folder, /usr/local/bin/llama-server, /usr/bin/llama-server.
    static std::vector<std::filesystem::path> engineCandidates();
    // The server's arguments for a model file and a port.
    static std::vector<std::string> serverArguments(const std::filesystem::path& modelFile, int port,
                                                    std::int64_t contextTokens);
    // A TCP port of 127.0.0.1 that was free a moment ago; fallbackPort when none could be had.
    static int freePort();

    const std::filesystem::path& modelsDirectory() const { return modelsDirectory_; }
    std::filesystem::path pidFile() const;
    std::filesystem::path modelURL(const LocalModel& model) const;
    // The model's final file is there (a partial download does not count).
    bool isInstalled(const LocalModel& model) const;
    bool canStart(const LocalModel& model) override;

    // "http://127.0.0.1:<port>" of a server for `model` that has answered its health path: the
    // running one when it serves the model, else a new one (after stopping the old and ending one
    // left behind by an earlier run). Throws LlamaRuntimeError, or Cancelled; a cancelled wait leaves
    // the server starting, for the next call to pick up.
    std::string ensureRunning(const LocalModel& model, const CancelToken& cancel = {}) override;

    Seconds idleTimeout() const;
    void setIdleTimeout(Seconds timeout);
    // Stops the server when no ensureRunning call has begun for more than idleTimeout.
    void stopIfIdle();
    // Ends the server (SIGTERM, then SIGKILL after the grace), removes the pid file, forgets it.
    void stop();
    // Ends servers of this runtime's program and models folder that no running copy of the
    // application owns (their parent no longer runs the application's program): the one the pid
    // file names and any other left behind. Only while this runtime holds the data folder's lock;
    // anything it cannot inspect is left alone. Each process is held by its handle before it is
    // looked at and signalled through it, so that a process that takes the id of one that ended
    // meanwhile is never signalled.
    void reapOrphans();

    // The server's recent output (standard output and error together), at most 4000 characters;
    // kept across runs.
    std::string logTail() const;
    // `tail` with `text` appended, as the output tail keeps it: when the result passes 4000
    // characters, only its last 2000 remain.
    static std::string withOutput(std::string tail, std::string_view text);
    // The running server's process id, and the port of the latest start.
    std::optional<pid_t> serverPid() const;
    int port() const;

private:
    struct Attempt;

    const Clock& clock() const;
    const ProcessTable& processTable() const;
    std::optional<std::filesystem::path> findEngine() const;
    void startLocked(const LocalModel& model);
    std::string awaitHealth(std::unique_lock<std::mutex>& lock, const LocalModel& model, const CancelToken& cancel);
    bool healthy(const std::shared_ptr<ChildProcess>& child, const std::string& base, TimePoint deadline,
                 const CancelToken& cancel) const;
    void finish(const std::shared_ptr<Attempt>& attempt, std::exception_ptr error);
    template <class Done>
    void waitUntil(std::unique_lock<std::mutex>& lock, const CancelToken& cancel, Done done);
    void stopLocked();
    bool holdsLock();
    void writePidFile(pid_t pid) const;
    void reapPidFile(const std::optional<std::filesystem::path>& engine);
    void reapStrays(const std::optional<std::filesystem::path>& engine, std::optional<pid_t> own);
    bool isLeftBehind(const HeldProcess& process, const std::filesystem::path& engine) const;
    void appendOutput(std::string_view bytes);

    const std::filesystem::path modelsDirectory_;
    Options options_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<ChildProcess> process_;
    std::optional<std::string> runningModelID_;
    bool healthy_ = false;                  // process_ has answered its health path
    std::shared_ptr<Attempt> attempt_;      // the health wait under way, if any
    int port_ = 0;
    TimePoint lastUsed_;
    Seconds idleTimeout_ = defaultIdleTimeout;
    int lockFile_ = -1;

    mutable std::mutex logMutex_;
    std::string logTail_;
    std::string partialCharacter_;  // the start of a UTF-8 sequence cut between two chunks
};

}  // namespace ondrika
