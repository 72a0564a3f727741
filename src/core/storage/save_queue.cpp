#include "core/storage/save_queue.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace ondrika {

SaveQueue::SaveQueue(std::shared_ptr<LocalStore> store, Failed failed)
    : store_(std::move(store)), failed_(std::move(failed)), thread_([this] { run(); }) {}

SaveQueue::~SaveQueue() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();  // the thread leaves only once nothing waits
}

void SaveQueue::save(const std::string& key, Encode encode) {
    {
        const std::lock_guard lock(mutex_);
        const auto [slot, added] = waiting_.insert_or_assign(key, std::move(encode));
        if (added) order_.push_back(key);
    }
    changed_.notify_all();
}

void SaveQueue::flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return order_.empty() && !writing_; });
}

std::vector<std::string> SaveQueue::takeFailures() {
    const std::lock_guard lock(mutex_);
    return std::exchange(failures_, {});
}

void SaveQueue::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return !order_.empty() || stopping_; });
        if (order_.empty()) return;  // stopping, and everything is written
        const std::string key = std::move(order_.front());
        order_.pop_front();
        const auto found = waiting_.find(key);
        const Encode encode = std::move(found->second);
        waiting_.erase(found);
        writing_ = true;
        lock.unlock();

        bool saved = true;
        try {
            store_->save(key, encode());
        } catch (const std::exception&) {
            // The store's error, or text the writer cannot encode: the caller tells the user.
            saved = false;
        }

        lock.lock();
        if (!saved && std::find(failures_.begin(), failures_.end(), key) == failures_.end()) failures_.push_back(key);
        if (!saved && failed_) {
            // Told once the failure can be taken, and while still writing, so that a flush returns
            // only after it.
            lock.unlock();
            failed_();
            lock.lock();
        }
        writing_ = false;
        changed_.notify_all();
    }
}

}  // namespace ondrika
