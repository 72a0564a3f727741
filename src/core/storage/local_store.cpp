#include "core/storage/local_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

namespace ondrika {
namespace {

namespace fs = std::filesystem;

std::string osReason(int error) { return std::strerror(error); }

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

fs::path homeDirectory() {
    if (auto home = environment("HOME")) return *home;
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir) return entry->pw_dir;
    return fs::current_path();
}

bool validKey(const std::string& key) {
    // Lower-case words and digits joined by single hyphens: never a path, never a hidden file.
    if (key.empty() || key.front() == '-' || key.back() == '-') return false;
    char previous = 0;
    for (const char c : key) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!word && !(c == '-' && previous != '-')) return false;
        previous = c;
    }
    return true;
}

enum class ReadResult { ok, missing, failed };

LocalStore::FileStamp stampOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_ctim.tv_sec),
            static_cast<std::int64_t>(info.st_ctim.tv_nsec)};
}

// Reads the whole file; `stamp` gets the file that was read.
ReadResult readWhole(const fs::path& path, std::string& text, LocalStore::FileStamp* stamp = nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::missing : ReadResult::failed;
    if (stamp) {
        struct stat info {};
        if (::fstat(fd, &info) == 0) *stamp = stampOf(info);
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            ::close(fd);
            return ReadResult::failed;
        }
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return ReadResult::ok;
}

std::optional<JsonDocument> parseDocument(const std::string& text) { return json::tryParse(text); }

std::string utcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Moves `file` aside as <name>.damaged-<time>[-n], never over an existing file. Returns 0 or errno.
int keepDamaged(const fs::path& file) {
    const std::string base = file.string() + ".damaged-" + utcStamp();
    for (int counter = 1; counter < 1000; ++counter) {
        const std::string name = counter == 1 ? base : base + "-" + std::to_string(counter);
        int moved = ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EEXIST) continue;
        if (moved != 0) {
            if (errno != EINVAL && errno != ENOSYS) return errno;
            // A file system without the no-replace flag: check first, then rename.
            struct stat info {};
            if (::lstat(name.c_str(), &info) == 0) continue;
            moved = ::rename(file.c_str(), name.c_str());
            if (moved != 0) return errno;
        }
        // The copy keeps what the user had, so it is as private as the documents are, whatever
        // mode the file came with.
        ::chmod(name.c_str(), 0600);
        return 0;
    }
    return EEXIST;
}

int writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return errno;
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A save writes its document first to .<key>.json.XXXXXX beside it, the Xs made letters and
// digits by mkostemp, and holds an exclusive lock on that file until the rename has put it in
// place. The kernel drops the lock with the process, so a temporary file that nobody holds locked
// belongs to a save that can no longer finish (a killed process, a power cut).
constexpr std::string_view temporaryMiddle = ".json.";
constexpr std::size_t temporaryRandomLength = 6;

bool isTemporaryName(std::string_view name) {
    if (name.size() < 1 + temporaryMiddle.size() + temporaryRandomLength || name.front() != '.') return false;
    const std::string_view random = name.substr(name.size() - temporaryRandomLength);
    const bool alphanumeric = std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    const std::string_view rest = name.substr(1, name.size() - 1 - temporaryRandomLength);
    return alphanumeric && rest.ends_with(temporaryMiddle) &&
           validKey(std::string(rest.substr(0, rest.size() - temporaryMiddle.size())));
}

int lockFile(int fd, int how) {
    int result;
    do result = ::flock(fd, how);
    while (result != 0 && errno == EINTR);
    return result;
}

// Makes and locks the temporary file for a save of `key`; returns its descriptor (and its path in
// `path`), or -1 with errno set.
int makeTemporary(const fs::path& folder, const std::string& key, std::string& path) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        path = (folder / ("." + key + ".json.XXXXXX")).string();
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        // On a file system without locks the save goes on unlocked, and no store removes the file.
        if (lockFile(fd, LOCK_EX) != 0) return fd;
        // Only a store being opened can have held the lock of a file this new, and it has then
        // removed the file: start again with a fresh one.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_nlink > 0) return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Removes the temporary files in `folder` whose save can no longer finish. A save in progress, in
// this process or another, holds its file's lock and is left alone; so is a file whose lock
// cannot be tried, and every file of another name or kind.
void removeAbandonedTemporaries(const fs::path& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    const int folderFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name)) continue;
        // Never blocks, not even on a pipe that happens to carry such a name.
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {}, named {};
        // The name must still lead to the locked file: a save that has just renamed its file away
        // leaves the name to nothing, or to another save's file.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && lockFile(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            ::unlinkat(folderFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(listing);
}

}  // namespace

int LocalStore::makePrivateFolder(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        if (const int error = makePrivateFolder(parent)) return error;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    ::chmod(folder.c_str(), 0700);  // the umask may have taken bits away
    return 0;
}

LocalStore::LocalStore(std::optional<std::filesystem::path> directory)
    : directory_(directory ? std::move(*directory) : defaultDirectory()) {
    makePrivateFolder(directory_);  // a failure shows on the first save
    // A folder that was already there (made by hand, or by an earlier version) may be open to
    // others: take their bits away, and never add any of the user's own.
    struct stat info {};
    if (::stat(directory_.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 077) != 0) {
        ::chmod(directory_.c_str(), info.st_mode & 07700);
    }
    removeAbandonedTemporaries(directory_);
}

std::filesystem::path LocalStore::defaultDirectory() {
    if (auto dataDir = environment("ONDRIKA_DATA_DIR")) return *dataDir;
    if (auto dataHome = environment("XDG_DATA_HOME"); dataHome && fs::path(*dataHome).is_absolute()) {
        return fs::path(*dataHome) / "Ondrika";
    }
    return homeDirectory() / ".local" / "share" / "Ondrika";
}

std::filesystem::path LocalStore::fileFor(const std::string& key) const {
    if (!validKey(key)) {
        throw StoreError("\"" + key + "\" is not a valid document name: use lower-case words and digits joined by hyphens.");
    }
    return directory_ / (key + ".json");
}

Loaded<JsonDocument> LocalStore::loadJson(const std::string& key) const {
    const fs::path file = fileFor(key);
    std::lock_guard lock(mutex_);
    Loaded<JsonDocument> result;
    std::string text;
    FileStamp stamp;
    switch (readWhole(file, text, &stamp)) {
        case ReadResult::missing:
            verdicts_.erase(key);  // a file that turns up later is looked at when it is saved over
            return result;
        case ReadResult::failed:
            break;
        case ReadResult::ok:
            result.value = parseDocument(text);
            break;
    }
    result.state = result.value ? DocumentState::present : DocumentState::damaged;
    // An unreadable file has no stamp; the save over it reads it again and finds it damaged.
    verdicts_[key] = {stamp, !result.value};
    return result;
}

void LocalStore::markDamaged(const std::string& key) const {
    std::lock_guard lock(mutex_);
    verdicts_[key].damaged = true;
}

bool LocalStore::isDamaged(const std::string& key, const fs::path& file) const {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const FileStamp stamp = stampOf(info);
    if (const auto known = verdicts_.find(key); known != verdicts_.end() && known->second.file == stamp) {
        return known->second.damaged;
    }
    std::string text;
    const bool damaged = readWhole(file, text) != ReadResult::ok || !parseDocument(text).has_value();
    verdicts_[key] = {stamp, damaged};
    return damaged;
}

void LocalStore::save(const std::string& key, const Json& document) {
    const fs::path file = fileFor(key);
    const std::string name = "\"" + key + "\"";
    if (!json::allFinite(document)) {
        throw EncodeError("The document " + name + " holds a number that is not finite, so it was not saved.");
    }
    // Text that is not valid UTF-8 is written with replacement characters rather than losing
    // the whole document.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

    std::lock_guard lock(mutex_);
    auto fail = [&](const std::string& what, int error) {
        throw StoreError("Could not save the document " + name + ": " + what + " (" + osReason(error) + ").");
    };
    if (const int error = makePrivateFolder(directory_)) {
        fail("the data folder " + directory_.string() + " is not usable", error);
    }

    std::string temporary;
    // Stays open, keeping the temporary file locked, until the document is in place.
    const int fd = makeTemporary(directory_, key, temporary);
    if (fd < 0) fail("no temporary file could be made in " + directory_.string(), errno);
    auto discard = [&](const std::string& what, int error) {
        ::unlink(temporary.c_str());
        ::close(fd);
        fail(what, error);
    };
    int error = ::fchmod(fd, 0600) != 0 ? errno : 0;
    if (!error) error = writeAll(fd, text);
    // Without it a power cut soon after the rename can leave an empty document in the old one's place.
    if (!error && ::fsync(fd) != 0) error = errno;
    if (error) discard("writing failed", error);

    if (isDamaged(key, file)) {
        if (const int keepError = keepDamaged(file)) {
            discard("the unreadable file " + file.string() + " could not be kept aside", keepError);
        }
    }

    if (::rename(temporary.c_str(), file.c_str()) != 0) discard("the file " + file.string() + " could not be replaced", errno);
    // The store's own sound document, as it now stands (the rename has changed its change time).
    struct stat written {};
    if (::fstat(fd, &written) == 0) verdicts_[key] = {stampOf(written), false};
    else verdicts_.erase(key);
    ::close(fd);  // the fsync has already reported any failure to write
    // The new document is in place; syncing the folder only makes the rename durable sooner.
    syncFolder(directory_);
}

}  // namespace ondrika
