#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/util/error.h"
#include "core/util/json.h"

namespace ondrika {

// A document could not be written. The previous file, if any, is intact.
class StoreError : public Error {
public:
    using Error::Error;
};

// Document keys named by the foundation; other owners choose keys of the same form.
namespace StoreKey {
inline constexpr const char* settings = "settings";
inline constexpr const char* reports = "analysis-history";
inline constexpr const char* picks = "daily-picks";
inline constexpr const char* paper = "paper-ledger";
inline constexpr const char* wallets = "tracked-wallets";
}  // namespace StoreKey

// What a load found.
enum class DocumentState { absent, present, damaged };

template <class T>
struct Loaded {
    std::optional<T> value;
    DocumentState state = DocumentState::absent;
    // One line for the log per value the record's own load found out of its range and put back to
    // its default (a document edited by hand); the rest of the document stands.
    std::vector<std::string> corrected;
    bool damaged() const { return state == DocumentState::damaged; }
};

// One JSON document per key, as <key>.json in one data folder (mode 0700, files 0600).
// Documents are written pretty-printed with sorted keys, atomically (temporary file, fsync,
// rename), one operation at a time. A file that cannot be read as its record is "damaged": the
// load says so, and before the first save over it the old file is kept beside it as
// <key>.json.damaged-<UTC time> (mode 0600), so nothing the user had is lost silently. Whether a
// key's file is damaged is decided once per file, by a load or by the first save that finds it;
// later saves over the store's own document never read it back (a file that another program put
// there since is looked at again).
class LocalStore {
public:
    // `directory` as given; otherwise defaultDirectory(). The folder is created if missing; a
    // failure here surfaces on the first save. One found open to others is made the user's only. Temporary files left by saves that can no longer
    // finish (their process was killed) are removed; one that a save is still writing stays.
    explicit LocalStore(std::optional<std::filesystem::path> directory = std::nullopt);

    const std::filesystem::path& directory() const { return directory_; }

    // ONDRIKA_DATA_DIR when set; else $XDG_DATA_HOME/Ondrika; else ~/.local/share/Ondrika.
    static std::filesystem::path defaultDirectory();

    // Reads the document as JSON. A missing file is absent; unreadable or invalid JSON is damaged.
    Loaded<JsonDocument> loadJson(const std::string& key) const;

    // Reads the document with `decode` (a record reader that throws DecodeError on bad input).
    template <class Decode>
    auto load(const std::string& key, Decode decode) const -> Loaded<decltype(decode(std::declval<JsonView>()))> {
        Loaded<decltype(decode(std::declval<JsonView>()))> result;
        // Held through the decoding too, so that a save in between cannot have its fresh
        // document taken for the damaged one this load found.
        std::lock_guard lock(mutex_);
        const Loaded<JsonDocument> raw = loadJson(key);
        result.state = raw.state;
        if (!raw.value) return result;
        try {
            result.value.emplace(decode(*raw.value));
        } catch (const DecodeError&) {
            markDamaged(key);
            result.state = DocumentState::damaged;
        }
        return result;
    }

    // Writes the document; throws StoreError (or EncodeError for a number that is not finite),
    // leaving the previous file untouched.
    void save(const std::string& key, const Json& document);

    // Creates `folder` and its missing parents, each readable only by this user (mode 0700), as the
    // data folder and everything in it must be. Returns 0, or the errno of the step that failed.
    static int makePrivateFolder(const std::filesystem::path& folder);

    // The path of <key>.json; keys are lower-case words joined by hyphens, anything else is refused.
    std::filesystem::path fileFor(const std::string& key) const;

    // Which file a key's verdict is about: a file replaced or rewritten since is another file.
    struct FileStamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };

private:
    struct Verdict {
        FileStamp file;
        bool damaged = false;
    };

    void markDamaged(const std::string& key) const;
    // Whether the regular file at `file` (if any) is damaged: the verdict of the key when it is
    // about this very file, else read and parsed now.
    bool isDamaged(const std::string& key, const std::filesystem::path& file) const;

    std::filesystem::path directory_;
    mutable std::recursive_mutex mutex_;
    mutable std::map<std::string, Verdict> verdicts_;
};

}  // namespace ondrika
