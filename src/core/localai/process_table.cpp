#include "core/localai/process_table.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <thread>

namespace ondrika {
namespace {

std::filesystem::path procPath(pid_t pid) { return std::filesystem::path("/proc") / std::to_string(pid); }

// The whole of one of a process's files; empty when it cannot be read. The process may end
// between the opening and the reading, and the read then fails (ESRCH): that is nothing to read
// as well, not an error.
std::string wholeFile(const std::filesystem::path& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return {};
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(file, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            text.clear();
            break;
        }
    }
    ::close(file);
    return text;
}

int result(long value) { return value < 0 ? -errno : static_cast<int>(value); }

}  // namespace

// ---- SystemProcessTable -------------------------------------------------------------------------

const SystemProcessTable& SystemProcessTable::shared() {
    static const SystemProcessTable table;
    return table;
}

std::vector<pid_t> SystemProcessTable::processes() const {
    std::vector<pid_t> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        const auto [end, problem] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (problem == std::errc() && end == name.data() + name.size() && pid > 0) ids.push_back(pid);
    }
    return ids;
}

std::optional<std::filesystem::path> SystemProcessTable::executable(pid_t pid) const {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(procPath(pid) / "exe", error);
    if (error || target.empty()) return std::nullopt;
    // The kernel marks a program file that has gone since the start; it is not the one we know.
    if (target.string().ends_with(" (deleted)")) return std::nullopt;
    return target;
}

std::vector<std::string> SystemProcessTable::commandLine(pid_t pid) const {
    const std::string text = wholeFile(procPath(pid) / "cmdline");
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

std::optional<pid_t> SystemProcessTable::parent(pid_t pid) const {
    const std::string text = wholeFile(procPath(pid) / "stat");
    // "pid (name) state ppid ...": the name may hold anything, so the fields start after its last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::size_t start = text.find(' ', close + 2);  // past the state letter
    if (start == std::string::npos) return std::nullopt;
    ++start;
    pid_t value = 0;
    const auto [end, problem] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (problem != std::errc() || end == text.data() + start) return std::nullopt;
    return value;
}

pid_t SystemProcessTable::self() const { return ::getpid(); }

// Called directly: the C library's own declarations of these calls cannot be linked from C++ in
// this version.
int SystemProcessTable::openHandle(pid_t pid) const { return result(::syscall(SYS_pidfd_open, pid, 0)); }

int SystemProcessTable::signalHandle(int handle, int signal) const {
    return result(::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0));
}

bool SystemProcessTable::awaitEnd(int handle, std::chrono::milliseconds limit) const {
    // The handle becomes readable when its process ends.
    pollfd ready{handle, POLLIN, 0};
    return ::poll(&ready, 1, static_cast<int>(std::max<long>(limit.count(), 0))) > 0;
}

void SystemProcessTable::closeHandle(int handle) const { ::close(handle); }

int SystemProcessTable::signalId(pid_t pid, int signal) const { return result(::kill(pid, signal)); }

// ---- HeldProcess --------------------------------------------------------------------------------

HeldProcess::HeldProcess(const ProcessTable& table, pid_t pid, int handle) : table_(&table), pid_(pid), handle_(handle) {}

HeldProcess::HeldProcess(HeldProcess&& other) noexcept : table_(other.table_), pid_(other.pid_), handle_(other.handle_) {
    other.handle_ = -1;
}

HeldProcess::~HeldProcess() {
    if (handle_ >= 0) table_->closeHandle(handle_);
}

std::optional<HeldProcess> HeldProcess::hold(pid_t pid, const ProcessTable& table) {
    if (pid <= 0) return std::nullopt;
    const int handle = table.openHandle(pid);
    if (handle >= 0) return HeldProcess(table, pid, handle);
    // Only a kernel without handles leaves the bare id; a process that has gone is not held.
    if (handle == -ENOSYS && table.signalId(pid, 0) == 0) return HeldProcess(table, pid, -1);
    return std::nullopt;
}

bool HeldProcess::signal(int number) const {
    // Through the handle, never by id once the handle has failed: that is when the process has
    // ended and its id may be another's.
    return (handle_ >= 0 ? table_->signalHandle(handle_, number) : table_->signalId(pid_, number)) == 0;
}

bool HeldProcess::alive() const { return signal(0); }

void HeldProcess::askToEnd() const { signal(SIGTERM); }

void HeldProcess::end(Seconds grace) const {
    if (!signal(SIGTERM)) return;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(grace);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        bool ended = false;
        if (handle_ >= 0) {
            ended = table_->awaitEnd(handle_, left);
        } else {
            ended = !alive();
            if (!ended && left.count() > 0) std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
        if (ended) return;
        if (left.count() <= 0) break;
    }
    signal(SIGKILL);
}

}  // namespace ondrika
