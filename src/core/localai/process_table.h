#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/util/clock.h"

// What the system's process table (/proc) says about processes, and the ending of one that is
// not our child. Every step that cannot inspect a process (it has gone, it belongs to another
// user) gives nothing rather than failing.
namespace ondrika::ProcessTable {

// The ids of every process, in the order listed.
std::vector<pid_t> processes();

// The program the process runs, as the kernel resolved it; none when unknown (or when the file has
// been replaced or deleted since it started).
std::optional<std::filesystem::path> executable(pid_t pid);

// The process's arguments, argv[0] first; empty when unknown.
std::vector<std::string> commandLine(pid_t pid);

// The id of the process's parent; none when unknown.
std::optional<pid_t> parent(pid_t pid);

// True when a signal could be sent to the process (signal 0 succeeds).
bool exists(pid_t pid);

// A handle on the process (a pidfd), or -1 when the kernel offers none or the process has gone.
// Signals sent through it can never reach another process that has taken the id meanwhile, and it
// becomes readable when the process ends. The caller closes it.
int openHandle(pid_t pid);
// Sends `signal` through a handle; false when that failed.
bool signalHandle(int handle, int signal);

// Sends SIGTERM and returns at once.
void askToEnd(pid_t pid);

// Sends SIGTERM, waits up to `grace` for the process to end, then sends SIGKILL.
void end(pid_t pid, Seconds grace);

}  // namespace ondrika::ProcessTable
