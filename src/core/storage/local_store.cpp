#include "core/storage/local_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

// Creates `folder` and its missing parents, each with mode 0700. Returns 0 or the errno.
int makeFolder(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        if (const int error = makeFolder(parent)) return error;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    ::chmod(folder.c_str(), 0700);  // the umask may have taken bits away
    return 0;
}

enum class ReadResult { ok, missing, failed };

ReadResult readWhole(const fs::path& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::missing : ReadResult::failed;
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

// True when `path` is a regular file whose bytes are not a JSON document.
bool isDamagedFile(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::string text;
    if (readWhole(path, text) != ReadResult::ok) return true;
    return !parseDocument(text).has_value();
}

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
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // A file system without the no-replace flag: check first, then rename.
        struct stat info {};
        if (::lstat(name.c_str(), &info) == 0) continue;
        return ::rename(file.c_str(), name.c_str()) == 0 ? 0 : errno;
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

}  // namespace

LocalStore::LocalStore(std::optional<std::filesystem::path> directory)
    : directory_(directory ? std::move(*directory) : defaultDirectory()) {
    makeFolder(directory_);  // a failure shows on the first save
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
    switch (readWhole(file, text)) {
        case ReadResult::missing:
            return result;
        case ReadResult::failed:
            break;
        case ReadResult::ok:
            result.value = parseDocument(text);
            break;
    }
    if (result.value) {
        result.state = DocumentState::present;
    } else {
        result.state = DocumentState::damaged;
        damagedKeys_.insert(key);
    }
    return result;
}

void LocalStore::markDamaged(const std::string& key) const {
    std::lock_guard lock(mutex_);
    damagedKeys_.insert(key);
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
    if (const int error = makeFolder(directory_)) fail("the data folder " + directory_.string() + " is not usable", error);

    std::string temporary = (directory_ / ("." + key + ".json.XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) fail("no temporary file could be made in " + directory_.string(), errno);
    auto discard = [&](const std::string& what, int error) {
        ::unlink(temporary.c_str());
        fail(what, error);
    };
    int error = ::fchmod(fd, 0600) != 0 ? errno : 0;
    if (!error) error = writeAll(fd, text);
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (error) discard("writing failed", error);

    if (damagedKeys_.count(key) || isDamagedFile(file)) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (const int keepError = keepDamaged(file)) {
                discard("the unreadable file " + file.string() + " could not be kept aside", keepError);
            }
        }
        damagedKeys_.erase(key);
    }

    if (::rename(temporary.c_str(), file.c_str()) != 0) discard("the file " + file.string() + " could not be replaced", errno);
    // The new document is in place; syncing the folder only makes the rename durable sooner.
    syncFolder(directory_);
}

}  // namespace ondrika
