#pragma once

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/localai/process_table.h"

namespace ondrika::testing {

// A process table of made-up processes, for the races a real one cannot stage: each process has an
// id, a program, a parent and a command line; a handle holds a process, not its id, as a pidfd
// does; every signal is recorded with the process it reached and how it was sent. `beforeCall`
// runs before each call made on the table, with the call's number (from 1), so that a test can
// end a process or give its id to another at any chosen moment.
class FakeProcessTable final : public ProcessTable {
public:
    struct Process {
        std::optional<std::filesystem::path> program;  // none: unknown
        pid_t parent = 1;
        std::vector<std::string> arguments;
        bool endsOnTerm = true;
    };
    struct Signal {
        int process;  // the number start() gave it; -1 when the signal reached no process
        int number;
        bool byHandle;
        friend bool operator==(const Signal&, const Signal&) = default;
    };

    // Starts a process under `pid`, ending the one that had it; its number, from 0.
    int start(pid_t pid, Process process) {
        if (const auto holder = holders_.find(pid); holder != holders_.end()) processes_[holder->second].ended = true;
        processes_.push_back({std::move(process), false});
        holders_[pid] = static_cast<int>(processes_.size()) - 1;
        return static_cast<int>(processes_.size()) - 1;
    }
    // Ends the process with the id; nobody has the id then.
    void end(pid_t pid) {
        if (const auto holder = holders_.find(pid); holder != holders_.end()) {
            processes_[holder->second].ended = true;
            holders_.erase(holder);
        }
    }
    bool ended(int process) const { return processes_.at(static_cast<std::size_t>(process)).ended; }
    // The signals other than 0 that reached `process`.
    std::vector<Signal> signalsTo(int process) const {
        std::vector<Signal> found;
        for (const auto& signal : signals) {
            if (signal.process == process && signal.number != 0) found.push_back(signal);
        }
        return found;
    }
    bool sentById() const {
        for (const auto& signal : signals) {
            if (!signal.byHandle) return true;
        }
        return false;
    }
    int openHandles() const { return static_cast<int>(handles_.size()); }

    pid_t selfId = 100;
    bool handles = true;  // false: a kernel without pidfds
    std::function<void(int call)> beforeCall;
    mutable int calls = 0;
    mutable std::vector<Signal> signals;

    std::vector<pid_t> processes() const override {
        step();
        std::vector<pid_t> ids;
        for (const auto& [pid, process] : holders_) ids.push_back(pid);
        return ids;
    }
    std::optional<std::filesystem::path> executable(pid_t pid) const override {
        step();
        const Process* process = find(pid);
        return process ? process->program : std::nullopt;
    }
    std::vector<std::string> commandLine(pid_t pid) const override {
        step();
        const Process* process = find(pid);
        return process ? process->arguments : std::vector<std::string>{};
    }
    std::optional<pid_t> parent(pid_t pid) const override {
        step();
        const Process* process = find(pid);
        return process ? std::optional<pid_t>(process->parent) : std::nullopt;
    }
    pid_t self() const override {
        step();
        return selfId;
    }
    int openHandle(pid_t pid) const override {
        step();
        if (!handles) return -ENOSYS;
        const auto holder = holders_.find(pid);
        if (holder == holders_.end()) return -ESRCH;
        handles_[nextHandle_] = holder->second;
        return nextHandle_++;
    }
    int signalHandle(int handle, int signal) const override {
        step();
        const auto held = handles_.find(handle);
        if (held == handles_.end()) return -EBADF;
        return deliver(held->second, signal, true);
    }
    bool awaitEnd(int handle, std::chrono::milliseconds) const override {
        step();
        const auto held = handles_.find(handle);
        return held == handles_.end() || processes_[held->second].ended;
    }
    void closeHandle(int handle) const override {
        step();
        handles_.erase(handle);
    }
    int signalId(pid_t pid, int signal) const override {
        step();
        const auto holder = holders_.find(pid);
        if (holder == holders_.end()) {
            signals.push_back({-1, signal, false});
            return -ESRCH;
        }
        return deliver(holder->second, signal, false);
    }

private:
    struct Entry {
        Process process;
        bool ended;
    };

    void step() const {
        ++calls;
        if (beforeCall) beforeCall(calls);
    }
    const Process* find(pid_t pid) const {
        const auto holder = holders_.find(pid);
        return holder == holders_.end() ? nullptr : &processes_[holder->second].process;
    }
    int deliver(int index, int signal, bool byHandle) const {
        Entry& entry = processes_[static_cast<std::size_t>(index)];
        if (entry.ended) return -ESRCH;
        signals.push_back({index, signal, byHandle});
        if (signal == SIGKILL || (signal == SIGTERM && entry.process.endsOnTerm)) {
            entry.ended = true;
            for (auto holder = holders_.begin(); holder != holders_.end(); ++holder) {
                if (holder->second == index) {
                    holders_.erase(holder);
                    break;
                }
            }
        }
        return 0;
    }

    mutable std::vector<Entry> processes_;
    mutable std::map<pid_t, int> holders_;  // the process that has each id now
    mutable std::map<int, int> handles_;    // the process each open handle holds
    mutable int nextHandle_ = 1000;
};

}  // namespace ondrika::testing
