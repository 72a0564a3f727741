#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/util/clock.h"

namespace ondrika {

// What the process table says about processes, and the kernel's calls that signal processes that
// are not our children. Every step that cannot inspect a process (it has gone, it belongs to
// another user) gives nothing rather than failing. The system's (/proc and pidfds) serves the
// application; tests stand in a table of their own, to choose the moment a process ends or
// another takes its id.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // The ids of every process, in the order listed.
    virtual std::vector<pid_t> processes() const = 0;
    // The program the process runs, as the kernel resolved it; none when unknown (or when the file
    // has been replaced or deleted since it started).
    virtual std::optional<std::filesystem::path> executable(pid_t pid) const = 0;
    // The process's arguments, argv[0] first; empty when unknown.
    virtual std::vector<std::string> commandLine(pid_t pid) const = 0;
    // The id of the process's parent; none when unknown.
    virtual std::optional<pid_t> parent(pid_t pid) const = 0;
    // The id of this process.
    virtual pid_t self() const = 0;

    // A handle (pidfd) on the process that has the id now, or -errno: -ESRCH when none has it,
    // -ENOSYS where the kernel offers no handles. The caller closes it.
    virtual int openHandle(pid_t pid) const = 0;
    // Sends `signal` through a handle (0 only checks that its process has not ended); 0 or -errno.
    virtual int signalHandle(int handle, int signal) const = 0;
    // Waits up to `limit` for the handle's process to end; true once it has.
    virtual bool awaitEnd(int handle, std::chrono::milliseconds limit) const = 0;
    virtual void closeHandle(int handle) const = 0;
    // Sends `signal` to whichever process has the id now; 0 or -errno. Only for a kernel without
    // handles: the id may have passed to another process since it was looked at.
    virtual int signalId(pid_t pid, int signal) const = 0;
};

// /proc and the kernel's calls.
class SystemProcessTable final : public ProcessTable {
public:
    std::vector<pid_t> processes() const override;
    std::optional<std::filesystem::path> executable(pid_t pid) const override;
    std::vector<std::string> commandLine(pid_t pid) const override;
    std::optional<pid_t> parent(pid_t pid) const override;
    pid_t self() const override;
    int openHandle(pid_t pid) const override;
    int signalHandle(int handle, int signal) const override;
    bool awaitEnd(int handle, std::chrono::milliseconds limit) const override;
    void closeHandle(int handle) const override;
    int signalId(pid_t pid, int signal) const override;
    static const SystemProcessTable& shared();
};

// One process held so that nothing meant for it can reach another process that takes its id
// later: held by its handle, and by the bare id only where the kernel offers no handles. What is
// read about its id after it was held is about this process as long as alive() says so after the
// reading.
class HeldProcess {
public:
    // The process that has `pid` now; none when no process has it (or it cannot be held).
    static std::optional<HeldProcess> hold(pid_t pid, const ProcessTable& table);
    ~HeldProcess();
    HeldProcess(HeldProcess&& other) noexcept;
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;
    HeldProcess& operator=(HeldProcess&&) = delete;

    pid_t pid() const { return pid_; }
    // True while it has not ended.
    bool alive() const;
    // Sends SIGTERM and returns at once.
    void askToEnd() const;
    // Sends SIGTERM, waits up to `grace` for it to end, then sends SIGKILL.
    void end(Seconds grace) const;

private:
    HeldProcess(const ProcessTable& table, pid_t pid, int handle);
    bool signal(int number) const;

    const ProcessTable* table_;
    pid_t pid_;
    int handle_;  // -1 where the kernel offers no handles
};

}  // namespace ondrika
