// The store under faults: killed saves, a full disk, and the temporary files a killed save leaves.
#include "core/storage/local_store.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/private_tmpfs.h"

namespace ondrika {
namespace {

namespace fs = std::filesystem;
using testing::namesIn;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// /dev/shm when it is a tmpfs this user may write to, else the temporary folder. Saves there do
// not wait for a disk: a child killed during an fsync on a disk lingers until the fsync ends.
fs::path quickFolder() {
    struct statfs info {};
    if (::statfs("/dev/shm", &info) == 0 && info.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    return fs::temp_directory_path();
}

// The names a save gives its temporary files.
const std::regex temporaryName(R"(\.[a-z0-9-]+\.json\.[A-Za-z0-9]{6})");

std::vector<std::string> temporaryFilesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& name : namesIn(folder)) {
        if (std::regex_match(name, temporaryName)) found.push_back(name);
    }
    return found;
}

// A file opened and locked the way a save in progress holds its temporary file.
class HeldLock {
public:
    explicit HeldLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << file;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << file;
    }
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

TEST(LocalStoreLeftovers, OpeningAStoreRemovesOnlyTemporaryFilesThatNoSaveHolds) {
    enum class Kind { file, heldFile, folder, link, pipe };
    struct Case {
        const char* name;
        Kind kind;
        bool removed;
    };
    const Case cases[] = {
        {".prediction-log.json.Ab3xYz", Kind::file, true},
        {".notes.json.000000", Kind::file, true},
        {".notes.json.q7W8e9", Kind::heldFile, false},  // a save is writing it
        {"notes.json", Kind::file, false},
        {"notes.json.damaged-20260101T000000Z", Kind::file, false},
        {".notes.json.abc12", Kind::file, false},    // five random characters
        {".notes.json.abc1234", Kind::file, false},  // seven
        {".notes.json.ab-def", Kind::file, false},
        {".Notes.json.abcdef", Kind::file, false},  // not a document key
        {".a--b.json.abcdef", Kind::file, false},
        {"..json.abcdef", Kind::file, false},
        {"notes.json.abcdef", Kind::file, false},  // not hidden
        {".notes.txt.abcdef", Kind::file, false},
        {".notes.json.folder", Kind::folder, false},
        {".notes.json.linked", Kind::link, false},
        {".notes.json.piped1", Kind::pipe, false},  // opening it must not block either
    };
    TempDir dir;
    const fs::path folder = dir / "data";
    fs::create_directory(folder);
    writeFile(dir / "outside.json", "the link's target");
    std::vector<std::unique_ptr<HeldLock>> held;
    for (const auto& c : cases) {
        const fs::path path = folder / c.name;
        switch (c.kind) {
            case Kind::file:
            case Kind::heldFile:
                writeFile(path, std::string(c.name) + " bytes");
                if (c.kind == Kind::heldFile) held.push_back(std::make_unique<HeldLock>(path));
                break;
            case Kind::folder:
                fs::create_directory(path);
                break;
            case Kind::link:
                fs::create_symlink(dir / "outside.json", path);
                break;
            case Kind::pipe:
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                break;
        }
    }

    LocalStore store(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!fs::exists(fs::symlink_status(folder / c.name)), c.removed);
        if (!c.removed && (c.kind == Kind::file || c.kind == Kind::heldFile)) {
            EXPECT_EQ(readFile(folder / c.name), std::string(c.name) + " bytes");
        }
    }
    EXPECT_EQ(readFile(dir / "outside.json"), "the link's target");

    // Once its save has gone (the process ended, the lock with it), the next store removes it.
    held.clear();
    LocalStore later(folder);
    EXPECT_FALSE(fs::exists(folder / ".notes.json.q7W8e9"));
}

TEST(LocalStoreLeftovers, SavesGoOnWhileOtherStoresOpenOnTheSameFolder) {
    // Every store opened looks at the temporary files of the saves in flight; none of those
    // saves may lose its file to it, however the two interleave.
    TempDir dir(quickFolder());
    LocalStore store(dir.path());
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread saver([&] {
        Json document = Json{{"items", Json::array()}};
        for (int round = 0; round < 100; ++round) {
            document["round"] = round;
            document["items"].push_back(std::string(200, 'x'));
            try {
                store.save("shared", document);
            } catch (const StoreError&) {
                ++failures;
            }
        }
        done = true;
    });
    int opened = 0;
    while (!done) {
        LocalStore other(dir.path());
        ++opened;
    }
    saver.join();

    EXPECT_EQ(failures, 0) << "after " << opened << " stores were opened";
    EXPECT_EQ(json::requireInteger(*store.loadJson("shared").value, "round"), 99);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"shared.json"});
}

// A document of a few hundred KB whose every row carries its version, so that bytes of two
// versions mixed cannot pass for either.
Json versionedDocument(int version) {
    Json rows = Json::array();
    for (int row = 0; row < 150; ++row) {
        rows.push_back(Json{{"row", row}, {"version", version}, {"reasons", std::string(1800, static_cast<char>('a' + version))}});
    }
    return Json{{"version", version}, {"rows", std::move(rows)}};
}

// True when the file holds exactly one of `texts`. It is read into one buffer of its size: this
// runs after every kill, and a growing buffer cost more than the rest of the check.
bool isOneOf(const fs::path& file, const std::vector<std::string>& texts) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(fs::file_size(file), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return in.gcount() == static_cast<std::streamsize>(bytes.size()) && in.peek() == EOF &&
           std::find(texts.begin(), texts.end(), bytes) != texts.end();
}

// Saves the documents in turn until killed.
[[noreturn]] void saveUntilKilled(const fs::path& folder, const std::vector<Json>& versions, std::size_t first) {
    try {
        LocalStore store(folder);
        for (std::size_t i = first;; ++i) store.save("prediction-log", versions[i % versions.size()]);
    } catch (...) {
        ::_exit(1);
    }
}

// Waits until a temporary file is made in the folder that `watch` (inotify) watches: a save has
// begun writing. False when `child`, the saver, ends first (it never will then). A slow machine
// only makes the wait longer: the child is asked every 100 ms whether it is still there, and the
// two minutes are there only so that a saver stuck for good cannot hang the run.
bool awaitTemporaryFile(int watch, pid_t child) {
    alignas(inotify_event) char buffer[4096];
    pollfd ready{watch, POLLIN, 0};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < giveUp) {
        const int polled = ::poll(&ready, 1, 100);
        if (polled < 0 && errno != EINTR) return false;
        if (polled <= 0) {
            // Looks without reaping, so the caller still collects the child's status.
            siginfo_t ended{};
            if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
            if (ended.si_pid == child) return false;
            continue;
        }
        const ssize_t length = ::read(watch, buffer, sizeof buffer);
        if (length <= 0) return false;
        for (const char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && std::regex_match(event->name, temporaryName)) return true;
            at += sizeof(inotify_event) + event->len;
        }
    }
    return false;
}

TEST(LocalStoreLeftovers, AKilledSaveLeavesTheOldOrTheNewDocumentAndNextOpeningRemovesItsTemporaryFile) {
    TempDir dir(quickFolder());
    const fs::path folder = dir / "data";
    std::vector<Json> versions;
    for (int version = 0; version < 2; ++version) versions.push_back(versionedDocument(version));
    // Each version as the store writes it, to compare the bytes on disk with.
    std::vector<std::string> texts;
    for (const Json& version : versions) {
        LocalStore(dir / "reference").save("prediction-log", version);
        texts.push_back(readFile(dir / "reference" / "prediction-log.json"));
    }
    LocalStore(folder).save("prediction-log", versions[0]);
    EXPECT_GT(texts[0].size(), 200'000u);

    // The kill comes at a random moment after a save has begun to write its temporary file:
    // sometimes before the rename, sometimes after it, inside the next save or between two.
    std::mt19937 random(20260314);  // fixed, so every run draws the same pauses
    std::uniform_int_distribution<int> pauseMicroseconds(0, 3000);
    const int kills = 50;
    int killedInsideASave = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE(round);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) saveUntilKilled(folder, versions, static_cast<std::size_t>(round + 1));
        const bool writing = awaitTemporaryFile(watch, child);
        ::close(watch);
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(writing && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saving child failed by itself";

        if (!temporaryFilesIn(folder).empty()) ++killedInsideASave;
        LocalStore store(folder);
        EXPECT_EQ(temporaryFilesIn(folder), std::vector<std::string>{});
        EXPECT_TRUE(isOneOf(folder / "prediction-log.json", texts)) << "the document on disk is none of the versions saved";
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"prediction-log.json"});
    EXPECT_EQ(LocalStore(folder).loadJson("prediction-log").state, DocumentState::present);
    // Most kills land before the rename, where a save spends most of its time; without any, the
    // test would not have shown that the next store removes what they leave.
    EXPECT_GT(killedInsideASave, 0);
    RecordProperty("killedInsideASave", killedInsideASave);
}

// On a private 1 MB tmpfs: a document that does not fit. The result says which check failed.
int fullDiskScenario(const fs::path& folder) {
    LocalStore store(folder);
    store.save("prediction-log", versionedDocument(0));
    const std::string before = readFile(folder / "prediction-log.json");
    Json larger = versionedDocument(1);
    for (int copy = 0; copy < 3; ++copy) larger["copy" + std::to_string(copy)] = versionedDocument(copy + 1)["rows"];
    try {
        store.save("prediction-log", larger);
        return 1;  // reported success
    } catch (const StoreError& error) {
        if (std::string(error.what()).find("No space left on device") == std::string::npos) return 2;
    }
    if (readFile(folder / "prediction-log.json") != before) return 3;
    if (namesIn(folder) != std::vector<std::string>{"prediction-log.json"}) return 4;
    return 0;
}

TEST(LocalStoreLeftovers, ASaveIntoAFullDiskFailsAndLeavesTheOldDocumentAndNoTemporaryFile) {
    TempDir dir;
    const fs::path folder = dir / "data";
    const auto result = testing::inPrivateTmpfs(folder, "size=1m", [&] { return fullDiskScenario(folder); });
    if (!result) GTEST_SKIP() << "no private tmpfs can be mounted here";
    EXPECT_EQ(*result, 0) << "1: save reported success, 2: not a full-disk error, 3: old file changed, 4: stray files";
}

}  // namespace
}  // namespace ondrika
