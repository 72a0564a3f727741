#include "core/storage/save_queue.h"

#include <condition_variable>
#include <limits>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace ondrika {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;

// What the queue's thread encoded, in order, and a gate that holds one encoding until the test
// lets it go, so the test can ask for more saves while a save is known to be running.
class Recorder {
public:
    SaveQueue::Encode value(const std::string& key, int number, bool hold = false) {
        return [this, key, number, hold] {
            std::unique_lock lock(mutex_);
            encoded_.push_back(key + "=" + std::to_string(number));
            if (hold) {
                holding_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
            }
            return Json(number);
        };
    }
    // Asks `queue` to write 1 under `key` and returns once that save is running, held.
    void holdFirstSave(SaveQueue& queue, const std::string& key) {
        queue.save(key, value(key, 1, true));
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return holding_; });
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> encoded() {
        const std::lock_guard lock(mutex_);
        return encoded_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> encoded_;
    bool holding_ = false;
    bool released_ = false;
};

TEST(SaveQueue, WhileADocumentIsWrittenOnlyItsNewestWaitingValueIsWrittenNext) {
    TempDir folder;
    Recorder recorder;
    SaveQueue queue(std::make_shared<LocalStore>(folder.path()), nullptr);

    recorder.holdFirstSave(queue, "log");
    queue.save("log", recorder.value("log", 2));
    queue.save("history", recorder.value("history", 7));
    queue.save("log", recorder.value("log", 3));
    queue.save("log", recorder.value("log", 4));
    recorder.release();
    queue.flush();

    // 2 and 3 were replaced while they waited; 4 follows the running 1, and the keys are written in
    // the order they were first asked for.
    EXPECT_EQ(recorder.encoded(), (std::vector<std::string>{"log=1", "log=4", "history=7"}));
    EXPECT_EQ(readFile(folder / "log.json"), "4\n");
    EXPECT_EQ(readFile(folder / "history.json"), "7\n");
    EXPECT_TRUE(queue.takeFailures().empty());
}

TEST(SaveQueue, GoingAwayWritesEverySaveStillWaiting) {
    TempDir folder;
    Recorder recorder;
    {
        SaveQueue queue(std::make_shared<LocalStore>(folder.path()), nullptr);
        recorder.holdFirstSave(queue, "log");
        queue.save("log", recorder.value("log", 2));
        queue.save("history", recorder.value("history", 3));
        recorder.release();
    }
    EXPECT_EQ(readFile(folder / "log.json"), "2\n");
    EXPECT_EQ(readFile(folder / "history.json"), "3\n");
}

TEST(SaveQueue, AFailedSaveIsToldOncePerKeyAndTheNextSaveIsStillWritten) {
    struct Case {
        const char* name;
        bool folderIsAFile;  // the data folder's path names a file: nothing can be written
        SaveQueue::Encode encode;
    };
    const Case cases[] = {
        {"unusable folder", true, [] { return Json(1); }},
        {"a number that is not finite", false, [] { return Json(std::numeric_limits<double>::quiet_NaN()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = dir / "data";
        if (c.folderIsAFile) testing::writeFile(folder, "not a folder");
        std::mutex mutex;
        int told = 0;
        SaveQueue queue(std::make_shared<LocalStore>(folder), [&] {
            const std::lock_guard lock(mutex);
            ++told;
        });
        queue.save("log", c.encode);
        queue.flush();
        queue.save("log", c.encode);
        queue.flush();
        queue.save("history", [] { return Json(2); });
        queue.flush();

        const std::lock_guard lock(mutex);
        EXPECT_EQ(told, c.folderIsAFile ? 3 : 2);  // the callback runs for every failed save
        const std::vector<std::string> failed = queue.takeFailures();
        EXPECT_EQ(failed, c.folderIsAFile ? (std::vector<std::string>{"log", "history"})
                                          : std::vector<std::string>{"log"});
        EXPECT_TRUE(queue.takeFailures().empty());
        if (!c.folderIsAFile) {
            EXPECT_FALSE(fs::exists(folder / "log.json"));
            EXPECT_EQ(readFile(folder / "history.json"), "2\n");
        }
    }
}

}  // namespace
}  // namespace ondrika
