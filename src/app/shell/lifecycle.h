#pragma once

#include <chrono>

namespace ondrika {

class LlamaRuntime;
class SaveQueue;

// How the program ends its inference server when it quits or is told to stop (SIGTERM): the
// runtime's stop (SIGTERM, a grace, then SIGKILL) on a thread of its own, waited for a bounded
// time, so that a stop that hangs never keeps the program from ending.
namespace Lifecycle {

inline constexpr std::chrono::milliseconds stopLimit{3000};

// Stops `runtime` on a thread of its own and waits at most `limit` for it; true when the stop
// ended in time. Needs no event loop and no GUI thread. A stop that overruns goes on in the
// background; the caller is about to end the process.
bool boundedStop(LlamaRuntime& runtime, std::chrono::milliseconds limit = stopLimit);

// The runtime the stops above end; none until the main window is first shown. Read from any thread.
void handOver(LlamaRuntime* runtime);
LlamaRuntime* handedOver();

// The state's background saves, which the end on SIGTERM finishes before the process goes; none
// when no state lives. Read from any thread.
void handOverSaves(SaveQueue* saves);
// Waits for the handed-over saves asked for so far; for a caller about to end the process.
void finishSaves();

// Keeps the process from writing a core dump, which would put the keys of a running order or
// collection into the system's dump store: the core file limit goes to 0 (soft and hard) and the
// process is marked not dumpable, which also keeps other processes of the user from reading its
// memory. Call first thing in main; the inference server and other programs started later reset
// the mark when they start, but keep the limit.
void refuseCoreDumps();

// Catches SIGTERM for the rest of the process: its handler only writes a byte to a pipe, and a
// thread waiting on that pipe finishes the handed-over saves, stops the handed-over runtime
// (bounded as above) and ends the process with status 0. Call once, early.
void watchTermination();

}  // namespace Lifecycle

}  // namespace ondrika
