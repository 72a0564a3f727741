#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/storage/local_store.h"

namespace ondrika {

// Writes documents on a thread of its own, so that encoding and writing a large document never
// holds up the caller. Saves of one key are written in the order they were asked for, and a later
// one is never overtaken by an earlier one; while a key's save runs, only the newest value asked
// for since is written next (the ones in between are never written). An `Encode` owns the value it
// writes (copied in by the caller): it runs on the queue's thread and must touch nothing else.
// The queue sleeps when there is nothing to write.
class SaveQueue {
public:
    using Encode = std::function<Json()>;
    // Called on the queue's thread after a save failed; the failure itself is kept for
    // takeFailures().
    using Failed = std::function<void()>;

    SaveQueue(std::shared_ptr<LocalStore> store, Failed failed);
    // Finishes every save asked for, then ends the thread.
    ~SaveQueue();
    SaveQueue(const SaveQueue&) = delete;
    SaveQueue& operator=(const SaveQueue&) = delete;

    // Asks for `key` to be written with what `encode` gives; replaces a save of the key still waiting.
    void save(const std::string& key, Encode encode);
    // Returns once every save asked for before the call has been written or has failed. Safe from
    // any thread but the queue's own.
    void flush();
    // The keys whose saves failed since the last call, oldest first, each once.
    std::vector<std::string> takeFailures();

private:
    void run();

    std::shared_ptr<LocalStore> store_;
    Failed failed_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> order_;          // keys waiting, in the order they were first asked for
    std::map<std::string, Encode> waiting_;  // the newest value asked for, per waiting key
    bool writing_ = false;
    bool stopping_ = false;
    std::vector<std::string> failures_;
    std::thread thread_;  // last: started once everything it reads is built
};

}  // namespace ondrika
