#pragma once

#include <chrono>

namespace ondrika {

class LlamaRuntime;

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

// Catches SIGTERM for the rest of the process: its handler only writes a byte to a pipe, and a
// thread waiting on that pipe stops the handed-over runtime (bounded as above) and ends the process
// with status 0. Call once, early.
void watchTermination();

}  // namespace Lifecycle

}  // namespace ondrika
