#include "core/localai/llama_runtime.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/localai/child_process.h"
#include "core/localai/process_table.h"
#include "core/storage/local_store.h"
#include "core/util/text.h"

namespace ondrika {
namespace fs = std::filesystem;

namespace {

constexpr const char* kPidFileName = "llama-server.pid";
constexpr const char* kLockFileName = "llama-server.lock";
constexpr std::size_t kLogLimit = 4000;    // characters kept at most after an append
constexpr std::size_t kLogKept = 2000;     // characters kept when the limit is passed
constexpr std::size_t kMessageTail = 400;  // characters of output in a failed start's message
// After the server has ended, how long its last output may take to come through the pipe.
constexpr Seconds kOutputDrain{1};

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The last `count` characters (code points) of UTF-8 text.
std::string lastCharacters(const std::string& text, std::size_t count) {
    std::size_t start = text.size();
    for (std::size_t seen = 0; start > 0 && seen < count;) {
        --start;
        if (!isContinuationByte(text[start])) ++seen;
    }
    return text.substr(start);
}

std::size_t characterCount(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) count += isContinuationByte(c) ? 0 : 1;
    return count;
}

// How many bytes at the end of `bytes` begin a UTF-8 sequence that the next chunk completes.
std::size_t unfinishedSequence(std::string_view bytes) {
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80) continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The folder of the running program.
std::optional<fs::path> ownFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) return std::nullopt;
    return self.parent_path();
}

// A pid file's number: decimal, an optional sign, white space around it; 32 bits.
std::optional<std::int32_t> pidFromText(std::string text) {
    text = Text::trim(text);
    std::string_view digits(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::string baseURL(int port) { return "http://127.0.0.1:" + std::to_string(port); }

}  // namespace

// ---- LlamaRuntimeError --------------------------------------------------------------------------

LlamaRuntimeError::LlamaRuntimeError(Kind kind, std::string message, const std::string& sentence)
    : Error(sentence), kind_(kind), message_(std::move(message)) {}

LlamaRuntimeError LlamaRuntimeError::failedToStart(const std::string& message) {
    return LlamaRuntimeError(Kind::failedToStart, message, "The built-in AI couldn't start. " + message);
}

LlamaRuntimeError LlamaRuntimeError::engineMissing() {
    return LlamaRuntimeError(Kind::engineMissing, "",
                             "The built-in AI engine is missing from this copy of Ondrika. Reinstall the app.");
}

LlamaRuntimeError LlamaRuntimeError::modelMissing() {
    return LlamaRuntimeError(Kind::modelMissing, "", "The AI model hasn't finished downloading yet.");
}

// ---- LlamaRuntime -------------------------------------------------------------------------------

// One wait for a started server to answer its health path, shared by every caller that asks for
// the same model meanwhile.
struct LlamaRuntime::Attempt {
    std::shared_ptr<ChildProcess> child;
    bool done = false;
    std::exception_ptr error;  // with done: why the start failed; none when it succeeded or was abandoned
};

LlamaRuntime::LlamaRuntime(fs::path modelsDirectory) : LlamaRuntime(std::move(modelsDirectory), Options()) {}

LlamaRuntime::LlamaRuntime(fs::path modelsDirectory, Options options)
    : modelsDirectory_(fs::absolute(modelsDirectory).lexically_normal()), options_(std::move(options)) {
    lastUsed_ = clock().now();
}

LlamaRuntime::~LlamaRuntime() {
    stop();
    if (lockFile_ >= 0) ::close(lockFile_);
}

const Clock& LlamaRuntime::clock() const { return options_.clock ? *options_.clock : SystemClock::shared(); }

const ProcessTable& LlamaRuntime::processTable() const {
    return options_.processes ? *options_.processes : SystemProcessTable::shared();
}

fs::path LlamaRuntime::defaultModelsDirectory() { return LocalStore::defaultDirectory() / "models"; }

std::vector<fs::path> LlamaRuntime::engineCandidates() {
    std::vector<fs::path> candidates;
    if (const char* path = std::getenv("ONDRIKA_LLAMA_SERVER"); path && *path) candidates.emplace_back(path);
    if (const auto folder = ownFolder()) candidates.push_back(*folder / "llama-server");
    candidates.emplace_back("/usr/local/bin/llama-server");
    candidates.emplace_back("/usr/bin/llama-server");
    return candidates;
}

std::optional<fs::path> LlamaRuntime::engineURL() {
    for (const auto& candidate : engineCandidates()) {
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> LlamaRuntime::findEngine() const {
    return options_.findEngine ? options_.findEngine() : engineURL();
}

std::vector<std::string> LlamaRuntime::serverArguments(const fs::path& modelFile, int port,
                                                       std::int64_t contextTokens) {
    return {"-m",      modelFile.string(),
            "--host",  "127.0.0.1",
            "--port",  std::to_string(port),
            "-c",      std::to_string(contextTokens),
            "--jinja", "-ngl", "999",
            "--parallel", "1",
            "--swa-full",
            "--spec-type", "ngram-simple"};
}

int LlamaRuntime::freePort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return fallbackPort;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(socket);
    return port == 0 ? fallbackPort : port;
}

fs::path LlamaRuntime::pidFile() const { return modelsDirectory_.parent_path() / kPidFileName; }

fs::path LlamaRuntime::modelURL(const LocalModel& model) const { return modelsDirectory_ / model.fileName(); }

bool LlamaRuntime::isInstalled(const LocalModel& model) const {
    std::error_code error;
    return fs::exists(modelURL(model), error);
}

bool LlamaRuntime::canStart(const LocalModel& model) { return findEngine().has_value() && isInstalled(model); }

Seconds LlamaRuntime::idleTimeout() const {
    std::lock_guard lock(mutex_);
    return idleTimeout_;
}

void LlamaRuntime::setIdleTimeout(Seconds timeout) {
    std::lock_guard lock(mutex_);
    idleTimeout_ = timeout;
}

std::string LlamaRuntime::logTail() const {
    std::lock_guard lock(logMutex_);
    return logTail_;
}

std::optional<pid_t> LlamaRuntime::serverPid() const {
    std::lock_guard lock(mutex_);
    if (!process_) return std::nullopt;
    return process_->pid();
}

int LlamaRuntime::port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

std::string LlamaRuntime::ensureRunning(const LocalModel& model, const CancelToken& cancel) {
    std::unique_lock lock(mutex_);
    lastUsed_ = clock().now();
    for (;;) {
        cancel.throwIfCancelled();
        if (process_ && runningModelID_ == model.id) {
            // A start under way is waited for even when its launch has just ended: its caller
            // launches again or fails, and a start of our own meanwhile would fail it.
            if (attempt_ && attempt_->child == process_) {
                const auto attempt = attempt_;
                waitUntil(lock, cancel, [&] { return attempt->done; });
                if (attempt->error) std::rethrow_exception(attempt->error);
                continue;  // healthy now, or its caller gave up waiting
            }
            if (process_->running()) {
                if (healthy_) return baseURL(port_);
                // Started for this model, but the caller that waited for it gave up: wait here.
                return awaitHealth(lock, model, cancel);
            }
        }
        startLocked(model);
        return awaitHealth(lock, model, cancel);
    }
}

void LlamaRuntime::startLocked(const LocalModel& model) {
    const std::optional<fs::path> engine = findEngine();
    // A server left behind by an earlier run, before the pid file is replaced.
    reapPidFile(engine);
    stopLocked();
    if (!engine) throw LlamaRuntimeError::engineMissing();
    const fs::path modelFile = modelURL(model);
    if (!isInstalled(model)) throw LlamaRuntimeError::modelMissing();
    port_ = options_.pickPort ? options_.pickPort() : freePort();
    reapStrays(engine, std::nullopt);
    std::shared_ptr<ChildProcess> child;
    try {
        child = std::make_shared<ChildProcess>(*engine, serverArguments(modelFile, port_, model.contextTokens),
                                               [this](std::string_view bytes) { appendOutput(bytes); });
    } catch (const std::system_error& error) {
        throw LlamaRuntimeError::failedToStart(error.code().message());
    }
    if (holdsLock()) writePidFile(child->pid());
    process_ = std::move(child);
    runningModelID_ = model.id;
    healthy_ = false;
}

// Waits for the server just started for `model` to answer. One that ends before it answers is
// started again on another port, up to startAttempts launches in all: its port is only known to
// have been free when it was picked, and another program may have taken it before the server
// could bind it. The failure the caller sees carries the last launch's last words.
std::string LlamaRuntime::awaitHealth(std::unique_lock<std::mutex>& lock, const LocalModel& model,
                                      const CancelToken& cancel) {
    const auto attempt = std::make_shared<Attempt>();
    attempt_ = attempt;
    for (int launch = 1;; ++launch) {
        // Held here: a stop meanwhile replaces the runtime's own pointer.
        const std::shared_ptr<ChildProcess> child = process_;
        attempt->child = child;
        const std::string base = baseURL(port_);
        const TimePoint deadline = clock().now() + std::chrono::duration_cast<TimePoint::duration>(startLimit);

        lock.unlock();
        bool answered = false;
        try {
            answered = healthy(child, base, deadline, cancel);
        } catch (...) {
            // The caller gave up: the server keeps starting, and the next caller waits for it.
            lock.lock();
            finish(attempt, nullptr);
            throw;
        }
        lock.lock();

        if (answered && process_ == child) {
            healthy_ = true;
            finish(attempt, nullptr);
            return base;
        }
        if (process_ == child && !child->running() && launch < startAttempts) {
            try {
                startLocked(model);
            } catch (...) {
                finish(attempt, std::current_exception());
                throw;
            }
            continue;
        }
        // The server ended every time, never answered in time, or was stopped meanwhile.
        const auto error =
            std::make_exception_ptr(LlamaRuntimeError::failedToStart(lastCharacters(logTail(), kMessageTail)));
        if (process_ == child) stopLocked();
        finish(attempt, error);
        std::rethrow_exception(error);
    }
}

bool LlamaRuntime::healthy(const std::shared_ptr<ChildProcess>& child, const std::string& base, TimePoint deadline,
                           const CancelToken& cancel) const {
    const Sleeper& sleeper = options_.sleeper ? *options_.sleeper : RealSleeper::shared();
    HTTPRequest request;
    request.url = base + "/health";
    request.idleTimeout = healthTimeout;
    while (clock().now() < deadline && child->running()) {
        try {
            if (options_.http.send(request, cancel).status == 200) return true;
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            // Not listening yet, or not answering: asked again after the pause.
        }
        sleeper.sleep(healthPause, cancel);
    }
    // So that the message holds the server's last words.
    if (!child->running()) child->waitForOutput(kOutputDrain);
    return false;
}

void LlamaRuntime::finish(const std::shared_ptr<Attempt>& attempt, std::exception_ptr error) {
    attempt->error = std::move(error);
    attempt->done = true;
    if (attempt_ == attempt) attempt_.reset();
    changed_.notify_all();
}

template <class Done>
void LlamaRuntime::waitUntil(std::unique_lock<std::mutex>& lock, const CancelToken& cancel, Done done) {
    // The registration's callback takes the lock, so it is made and dropped with the lock released.
    lock.unlock();
    auto registration = cancel.onCancel([this] {
        { std::lock_guard wake(mutex_); }
        changed_.notify_all();
    });
    lock.lock();
    changed_.wait(lock, [&] { return done() || cancel.isCancelled(); });
    lock.unlock();
    registration = {};
    lock.lock();
    cancel.throwIfCancelled();
}

void LlamaRuntime::stopIfIdle() {
    std::lock_guard lock(mutex_);
    if (!process_) return;
    if (clock().now() - lastUsed_ > std::chrono::duration_cast<TimePoint::duration>(idleTimeout_)) stopLocked();
}

void LlamaRuntime::stop() {
    std::lock_guard lock(mutex_);
    stopLocked();
}

void LlamaRuntime::stopLocked() {
    if (process_) process_->stop(options_.terminateGrace);
    if (holdsLock()) {
        std::error_code ignored;
        fs::remove(pidFile(), ignored);
    }
    process_.reset();
    runningModelID_.reset();
    healthy_ = false;
}

void LlamaRuntime::reapOrphans() {
    std::lock_guard lock(mutex_);
    const auto engine = findEngine();
    std::optional<pid_t> own;
    if (process_) own = process_->pid();
    if (!own) reapPidFile(engine);
    reapStrays(engine, own);
}

bool LlamaRuntime::holdsLock() {
    if (lockFile_ >= 0) return true;
    const fs::path folder = modelsDirectory_.parent_path();
    if (LocalStore::makePrivateFolder(folder) != 0) return false;
    const int file = ::open((folder / kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return false;
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        ::close(file);
        return false;
    }
    lockFile_ = file;
    return true;
}

void LlamaRuntime::writePidFile(pid_t pid) const {
    const fs::path target = pidFile();
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return;
        file << pid;
        if (!file.flush()) return;
    }
    std::error_code ignored;
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, ignored);
    fs::rename(temporary, target, ignored);
}

bool LlamaRuntime::isLeftBehind(const HeldProcess& process, const fs::path& engine) const {
    const ProcessTable& table = processTable();
    const pid_t pid = process.pid();
    const auto program = table.executable(pid);
    std::error_code error;
    const fs::path resolved = fs::canonical(engine, error);
    if (!program || error || *program != resolved) return false;
    // A server whose parent runs this application's program belongs to a copy that is still
    // running (this one or a second); only one whose application has gone is left behind. Once
    // an upgrade has replaced a program file, the copy still running it cannot be told from
    // another program: when either program is unknown, the server may be a running copy's.
    const std::optional<pid_t> parent = table.parent(pid);
    if (!parent) return false;
    if (*parent > 1) {
        const auto parentProgram = table.executable(*parent);
        const auto ownProgram = table.executable(table.self());
        if (!parentProgram || !ownProgram || *parentProgram == *ownProgram) return false;
    }
    // Started on one of our model files: "-m" and a file directly in our models folder. What was
    // read under the id is about the held process only if it has not ended since: until it ends,
    // its id cannot pass to another process.
    const std::vector<std::string> arguments = table.commandLine(pid);
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] != "-m") continue;
        const fs::path model = fs::path(arguments[i + 1]).lexically_normal();
        if (model.is_absolute() && model.parent_path() == modelsDirectory_) return process.alive();
    }
    return false;
}

void LlamaRuntime::reapPidFile(const std::optional<fs::path>& engine) {
    if (!holdsLock()) return;
    std::ifstream file(pidFile(), std::ios::binary);
    if (!file) return;
    std::stringstream text;
    text << file.rdbuf();
    file.close();
    const std::optional<std::int32_t> pid = pidFromText(text.str());
    // Anything but a positive number is left as it is (stop() removes it).
    if (!pid || *pid <= 0) return;
    if (engine) {
        const auto process = HeldProcess::hold(*pid, processTable());
        if (process && isLeftBehind(*process, *engine)) process->askToEnd();
    }
    std::error_code ignored;
    fs::remove(pidFile(), ignored);
}

void LlamaRuntime::reapStrays(const std::optional<fs::path>& engine, std::optional<pid_t> own) {
    if (!engine || !holdsLock()) return;
    const ProcessTable& table = processTable();
    const pid_t self = table.self();
    for (const pid_t pid : table.processes()) {
        if (pid <= 1 || pid == own || pid == self) continue;
        const auto process = HeldProcess::hold(pid, table);
        if (process && isLeftBehind(*process, *engine)) process->end(options_.terminateGrace);
    }
}

void LlamaRuntime::appendOutput(std::string_view bytes) {
    std::lock_guard lock(logMutex_);
    std::string chunk = partialCharacter_;
    chunk.append(bytes);
    const std::size_t unfinished = unfinishedSequence(chunk);
    partialCharacter_ = chunk.substr(chunk.size() - unfinished);
    chunk.resize(chunk.size() - unfinished);
    logTail_ = withOutput(std::move(logTail_), Text::validUTF8(chunk));
}

std::string LlamaRuntime::withOutput(std::string tail, std::string_view text) {
    tail.append(text);
    if (characterCount(tail) > kLogLimit) return lastCharacters(tail, kLogKept);
    return tail;
}

}  // namespace ondrika
