#include "core/localai/process_table.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace ondrika::ProcessTable {
namespace {

std::filesystem::path procPath(pid_t pid) { return std::filesystem::path("/proc") / std::to_string(pid); }

}  // namespace

std::vector<pid_t> processes() {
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

std::optional<std::filesystem::path> executable(pid_t pid) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(procPath(pid) / "exe", error);
    if (error || target.empty()) return std::nullopt;
    // The kernel marks a program file that has gone since the start; it is not the one we know.
    if (target.string().ends_with(" (deleted)")) return std::nullopt;
    return target;
}

std::vector<std::string> commandLine(pid_t pid) {
    std::ifstream file(procPath(pid) / "cmdline", std::ios::binary);
    if (!file) return {};
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

std::optional<pid_t> parent(pid_t pid) {
    std::ifstream file(procPath(pid) / "stat", std::ios::binary);
    if (!file) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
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

// Called directly: the C library's own declarations of these calls cannot be linked from C++ in
// this version.
int openHandle(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool signalHandle(int handle, int signal) { return ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0; }

bool exists(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

void askToEnd(pid_t pid) {
    if (pid > 0) ::kill(pid, SIGTERM);
}

void end(pid_t pid, Seconds grace) {
    if (pid <= 0) return;
    // Through a handle on the process where the kernel offers one, so that a signal can never
    // reach another process that has taken the id meanwhile.
    const int handle = openHandle(pid);
    if (handle < 0 && errno == ESRCH) return;
    const auto send = [&](int number) {
        if (handle < 0 || !signalHandle(handle, number)) ::kill(pid, number);
    };
    send(SIGTERM);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(grace);
    bool ended = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (handle >= 0) {
            pollfd ready{handle, POLLIN, 0};
            ended = ::poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 0))) > 0;
        } else {
            ended = !exists(pid);
            if (!ended && left.count() > 0) std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
        if (ended || left.count() <= 0) break;
    }
    if (!ended) send(SIGKILL);
    if (handle >= 0) ::close(handle);
}

}  // namespace ondrika::ProcessTable
