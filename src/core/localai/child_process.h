#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/clock.h"

namespace ondrika {

// A child process started from an argument vector, never through a shell. Its standard output and
// standard error go into one pipe, read on a thread of its own and handed to `output` chunk by
// chunk; its standard input is /dev/null, and it inherits no other file of ours.
//
// The child is tied to this process's life: it gets SIGKILL from the kernel should this process
// end without stopping it (a crash, a kill). The kernel ties that signal to the thread that
// started the child, so every child is started from one thread kept for the purpose, which lives
// as long as the process does.
//
// Every operation may be called from any thread.
class ChildProcess {
public:
    using Output = std::function<void(std::string_view bytes)>;

    // Starts `executable` with `arguments` (argv[0] is the executable's path) and this process's
    // environment. Throws std::system_error with the system's description when the program cannot
    // be started (not found, not executable...).
    ChildProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments, Output output);
    // Stops the child (as stop() does) if it still runs, and ends the output reader.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const;
    // False once the child has ended (it is reaped then).
    bool running();
    // Asks the child to end (SIGTERM), waits up to `grace` for it, then kills it (SIGKILL). Returns
    // once it has ended and been reaped. Safe to call again.
    void stop(Seconds grace);
    // Once the child has ended: waits up to `limit` for the last of its output to be handed over
    // (a program it started may still hold the pipe open; then this gives up).
    void waitForOutput(Seconds limit);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace ondrika
