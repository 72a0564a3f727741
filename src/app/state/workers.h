#pragma once

class QThreadPool;

namespace ondrika {

// The state's work waits on the network far more than it computes: an AI reply can take minutes
// while the market lists and prices must still load. It runs on this pool of its own, at least
// `fewestWorkers` threads wide, so that on a two-core computer one slow request does not hold back
// every other. Qt's shared pool is left to Qt: its painter lays large pictures down in bands there
// and waits for them, so a window drawn without a graphics card would stop on every frame while
// each of those threads waited on the network. Like Qt's pool it lasts until the program's end,
// which waits for the work still on it.
inline constexpr int fewestWorkers = 16;
QThreadPool& workers();

}  // namespace ondrika
