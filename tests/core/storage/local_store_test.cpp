#include "core/storage/local_store.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/private_tmpfs.h"
#include "support/scoped_env.h"

namespace ondrika {
namespace {

namespace fs = std::filesystem;
using testing::namesIn;
using testing::readFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::writeFile;

// A small stored record, read strictly like every stored record.
struct Note {
    std::string title;
    TimePoint written;
    std::optional<double> score;
    friend bool operator==(const Note&, const Note&) = default;
};

Json toJson(const Note& note) {
    Json object = Json::object();
    object["title"] = note.title;
    json::putDate(object, "written", note.written);
    json::put(object, "score", note.score);
    return object;
}

Note noteFromJson(JsonView object) {
    if (!object.isObject()) throw DecodeError("", "Expected object");
    return {json::requireString(object, "title"), json::requireDate(object, "written"),
            json::optionalNumber(object, "score")};
}

TimePoint at(std::int64_t seconds, int milliseconds = 0) {
    return TimePoint(std::chrono::seconds(seconds)) + std::chrono::milliseconds(milliseconds);
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::vector<fs::path> damagedCopies(const fs::path& folder, const std::string& key) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(key + ".json.damaged-", 0) == 0) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

const Note sample{"Rate cut in March", at(1'796'322'600), 0.25};

TEST(LocalStore, ReadsWhatIsOnDiskAsAbsentPresentOrDamaged) {
    struct Case {
        const char* name;
        std::optional<std::string> content;  // nothing: no file at all
        DocumentState state;
    };
    const Case cases[] = {
        {"never saved", std::nullopt, DocumentState::absent},
        {"empty file", "", DocumentState::damaged},
        {"not JSON", "{\"title\": ", DocumentState::damaged},
        {"JSON of another shape", "[1, 2, 3]", DocumentState::damaged},
        {"a required key missing", R"({"written": "2026-12-03T18:30:00Z"})", DocumentState::damaged},
        {"a date with a fraction of a second", R"({"title": "x", "written": "2026-12-03T18:30:00.250Z"})",
         DocumentState::damaged},
        {"a well-formed note", R"({"title": "x", "written": "2026-12-03T18:30:00Z"})", DocumentState::present},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.content) writeFile(dir / "notes.json", *c.content);
        LocalStore store(dir.path());
        const auto loaded = store.load("notes", noteFromJson);
        EXPECT_EQ(loaded.state, c.state);
        EXPECT_EQ(loaded.value.has_value(), c.state == DocumentState::present);
    }
}

TEST(LocalStore, ASavedDocumentReadsBackEqualButForTheDateFraction) {
    TempDir dir;
    LocalStore store(dir.path());
    Note note = sample;
    note.written = at(1'796'322'600, 750);
    store.save("notes", toJson(note));

    const auto loaded = store.load("notes", noteFromJson);
    ASSERT_EQ(loaded.state, DocumentState::present);
    Note expected = note;
    expected.written = at(1'796'322'600);
    EXPECT_EQ(*loaded.value, expected);

    const auto raw = store.loadJson("notes");
    ASSERT_TRUE(raw.value);
    EXPECT_EQ(raw.value->root().toJson(), toJson(expected));
}

TEST(LocalStore, WritesPrettySortedTextWithATrailingNewline) {
    TempDir dir;
    LocalStore store(dir.path());
    store.save("notes", Json{{"zeta", 1}, {"alpha", Json::array({true, "a/b"})}, {"mid", Json::object()}});
    EXPECT_EQ(readFile(dir / "notes.json"),
              "{\n"
              "  \"alpha\": [\n"
              "    true,\n"
              "    \"a/b\"\n"
              "  ],\n"
              "  \"mid\": {},\n"
              "  \"zeta\": 1\n"
              "}\n");
}

TEST(LocalStore, TextThatIsNotUTF8IsSavedWithReplacementCharacters) {
    TempDir dir;
    LocalStore store(dir.path());
    store.save("notes", Json{{"title", std::string("caf\xE9 \xFF!")}});
    const auto loaded = store.loadJson("notes");
    ASSERT_EQ(loaded.state, DocumentState::present);
    EXPECT_EQ(json::requireString(*loaded.value, "title"), "caf\uFFFD \uFFFD!");
}

TEST(LocalStore, ANumberThatIsNotFiniteIsRefusedAndThePreviousDocumentSurvives) {
    TempDir dir;
    LocalStore store(dir.path());
    store.save("notes", toJson(sample));
    const std::string before = readFile(dir / "notes.json");

    const double values[] = {std::nan(""), INFINITY, -INFINITY};
    for (const double value : values) {
        SCOPED_TRACE(value);
        Json document = toJson(sample);
        document["nested"] = Json::array({Json{{"deep", value}}});
        try {
            store.save("notes", document);
            ADD_FAILURE() << "saved a document holding " << value;
        } catch (const EncodeError& error) {
            EXPECT_NE(std::string(error.what()).find("\"notes\""), std::string::npos) << error.what();
        }
        EXPECT_EQ(readFile(dir / "notes.json"), before);
        EXPECT_EQ(store.load("notes", noteFromJson).value, sample);
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"notes.json"});
}

TEST(LocalStore, AFolderThatCannotBeMadeFailsTheSaveAndReadsAsAbsent) {
    TempDir dir;
    writeFile(dir / "blocker", "a file where a folder should be");
    LocalStore store(dir / "blocker" / "Ondrika");  // building the store does not fail

    try {
        store.save("notes", toJson(sample));
        ADD_FAILURE() << "saved into a folder that cannot exist";
    } catch (const StoreError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("\"notes\""), std::string::npos) << text;
        EXPECT_NE(text.find("Not a directory"), std::string::npos) << text;
    }
    EXPECT_EQ(store.load("notes", noteFromJson).state, DocumentState::absent);
    EXPECT_EQ(readFile(dir / "blocker"), "a file where a folder should be");
}

TEST(LocalStore, ATargetThatCannotBeReplacedFailsAndLeavesEverythingAsItWas) {
    TempDir dir;
    LocalStore store(dir.path());
    store.save("other", toJson(sample));
    fs::create_directory(dir / "notes.json");
    writeFile(dir / "notes.json" / "inside", "kept");

    EXPECT_THROW(store.save("notes", toJson(sample)), StoreError);
    EXPECT_TRUE(fs::is_directory(dir / "notes.json"));
    EXPECT_EQ(readFile(dir / "notes.json" / "inside"), "kept");
    // No temporary file is left behind, and no damaged copy is made of a folder.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"notes.json", "other.json"}));
}

// As the superuser, permissions do not bind, but a read-only mount does: the scenario runs on a
// private tmpfs that is remounted read-only after the first save. Its result says which check
// failed; 77 means the sandbox allows no such remount.
int readOnlyMountScenario(const fs::path& folder) {
    LocalStore store(folder);
    store.save("notes", toJson(sample));
    const std::string before = readFile(folder / "notes.json");
    if (::mount("none", folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 77;
    Note changed = sample;
    changed.title = "changed";
    try {
        store.save("notes", toJson(changed));
        return 1;  // reported success
    } catch (const StoreError&) {
    }
    if (readFile(folder / "notes.json") != before) return 2;
    if (namesIn(folder) != std::vector<std::string>{"notes.json"}) return 3;
    if (!store.load("notes", noteFromJson).value || store.load("notes", noteFromJson).value->title != sample.title) return 4;
    return 0;
}

TEST(LocalStore, AFolderWithoutWritePermissionFailsAndKeepsThePreviousFile) {
    TempDir dir;
    const fs::path folder = dir / "data";
    if (::geteuid() == 0) {
        const auto result = testing::inPrivateTmpfs(folder, "", [&] { return readOnlyMountScenario(folder); });
        if (!result) GTEST_SKIP() << "no private read-only mount is allowed here";
        EXPECT_EQ(*result, 0) << "1: save reported success, 2: file changed, 3: stray files, 4: load lost it";
        return;
    }
    LocalStore store(folder);
    store.save("notes", toJson(sample));
    const std::string before = readFile(folder / "notes.json");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    Note changed = sample;
    changed.title = "changed";
    EXPECT_THROW(store.save("notes", toJson(changed)), StoreError);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(readFile(folder / "notes.json"), before);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"notes.json"});
}

TEST(LocalStore, ADamagedFileIsKeptAsideWithItsBytesBeforeTheFirstSaveOverIt) {
    struct Case {
        const char* name;
        std::string content;
        bool loadFirst;
    };
    const Case cases[] = {
        {"invalid JSON found by a load", "{\"title\": \"half", true},
        {"invalid JSON found only at save", "\x01\x02 not json", false},
        {"an empty file found only at save", "", false},
        {"another shape found by the record reader", "{\"title\": 7}", true},
    };
    const std::regex copyName(R"(notes\.json\.damaged-\d{8}T\d{6}Z)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir / "notes.json", c.content);
        LocalStore store(dir.path());
        if (c.loadFirst) {
            EXPECT_TRUE(store.load("notes", noteFromJson).damaged());
        }

        store.save("notes", toJson(sample));
        EXPECT_EQ(store.load("notes", noteFromJson).value, sample);
        const auto copies = damagedCopies(dir.path(), "notes");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(std::regex_match(copies[0].filename().string(), copyName)) << copies[0];
        EXPECT_EQ(readFile(copies[0]), c.content);

        // Later saves replace the now sound document and make no further copies.
        store.save("notes", toJson(sample));
        EXPECT_EQ(damagedCopies(dir.path(), "notes").size(), 1u);
    }
}

TEST(LocalStore, DamagedCopiesNeverOverwriteEachOther) {
    TempDir dir;
    LocalStore store(dir.path());
    const std::string contents[] = {"first {", "second {", "third {"};
    for (const auto& content : contents) {
        writeFile(dir / "notes.json", content);
        store.save("notes", toJson(sample));
    }
    const auto copies = damagedCopies(dir.path(), "notes");
    ASSERT_EQ(copies.size(), 3u);
    std::vector<std::string> kept;
    for (const auto& copy : copies) kept.push_back(readFile(copy));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first {", "second {", "third {"}));
}

// Bytes this process has read through read() and its kind so far, or none without the kernel's
// accounting of it.
std::optional<std::uint64_t> bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") return value;
    }
    return std::nullopt;
}

TEST(LocalStore, SavingAgainDoesNotReadThePreviousDocumentBack) {
    TempDir dir;
    LocalStore store(dir.path());
    Json rows = Json::array();
    for (int i = 0; i < 20000; ++i) rows.push_back(Json{{"row", i}, {"text", std::string(100, 'x')}});
    const Json log{{"rows", rows}};
    store.save("big-log", log);  // the first save decides about the file it finds (none)
    const std::uintmax_t size = fs::file_size(dir / "big-log.json");
    ASSERT_GT(size, 2'000'000u);

    const auto before = bytesReadSoFar();
    if (!before) GTEST_SKIP() << "no per-process read accounting here";
    for (int i = 0; i < 3; ++i) store.save("big-log", log);
    EXPECT_LT(*bytesReadSoFar() - *before, size / 4) << "each save read its own previous document again";

    // A load decides too: the save after it reads nothing back either.
    LocalStore reopened(dir.path());
    ASSERT_EQ(reopened.loadJson("big-log").state, DocumentState::present);
    const auto afterLoad = bytesReadSoFar();
    reopened.save("big-log", log);
    EXPECT_LT(*bytesReadSoFar() - *afterLoad, size / 4);
}

TEST(LocalStore, AFileChangedBehindTheStoresBackIsLookedAtAgain) {
    TempDir dir;
    LocalStore store(dir.path());
    store.save("notes", toJson(sample));
    ASSERT_TRUE(store.load("notes", noteFromJson).value);
    // Another program overwrites the document the store knows as sound, in place or anew.
    writeFile(dir / "notes.json", "{ broken");
    store.save("notes", toJson(sample));
    const auto copies = damagedCopies(dir.path(), "notes");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readFile(copies[0]), "{ broken");
    EXPECT_EQ(store.load("notes", noteFromJson).value, sample);
}

TEST(LocalStore, MakesItsFoldersOwnerOnlyAndItsFilesOwnerReadWrite) {
    struct Case {
        const char* name;
        std::optional<mode_t> found;  // the data folder's mode before the store opens it; none: missing
        unsigned opened;              // its mode once opened
    };
    const Case cases[] = {
        {"a folder made anew", std::nullopt, 0700},
        {"a folder open to everyone", 0755, 0700},
        {"a folder anyone may write", 0777, 0700},
        {"a folder already private", 0700, 0700},
        {"a folder its user may only read", 0500, 0500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const mode_t previous = ::umask(0);  // permissions must not depend on the caller's umask
        const fs::path folder = dir / "share" / "Ondrika";
        if (c.found) {
            fs::create_directories(folder);
            // A damaged document as an earlier version of the app, or the user, left it.
            writeFile(folder / "notes.json", "{ broken");
            ::chmod((folder / "notes.json").c_str(), 0644);
            ::chmod(folder.c_str(), *c.found);
        }
        {
            LocalStore store(folder);
            EXPECT_EQ(modeOf(folder), c.opened);
            if (c.opened & S_IWUSR) store.save("notes", toJson(sample));
        }
        ::umask(previous);
        if (!c.found) {
            EXPECT_EQ(modeOf(dir / "share"), 0700u);
        }
        if (!(c.opened & S_IWUSR)) {
            ::chmod(folder.c_str(), 0700);  // so that the folder can be removed
            continue;
        }
        EXPECT_EQ(modeOf(folder / "notes.json"), 0600u);
        if (c.found) {
            const auto copies = damagedCopies(folder, "notes");
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(modeOf(copies[0]), 0600u);
        }
    }
}

TEST(LocalStore, ConcurrentSavesNeverLeaveAHalfWrittenFile) {
    TempDir dir;
    LocalStore store(dir.path());
    // Documents large enough that a torn write would show.
    auto document = [](int writer, int round) {
        Json list = Json::array();
        for (int i = 0; i < 2000; ++i) list.push_back(std::string(20, static_cast<char>('a' + writer)));
        return Json{{"writer", writer}, {"round", round}, {"items", list}};
    };
    store.save("shared", document(0, 0));

    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done) {
            const std::string text = readFile(dir / "shared.json");
            const auto value = json::tryParse(text);
            if (!value || json::require(*value, "items").size() != 2000) ++bad;
        }
    });
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 4; ++writer) {
        writers.emplace_back([&, writer] {
            for (int round = 0; round < 25; ++round) store.save("shared", document(writer, round));
        });
    }
    for (auto& writer : writers) writer.join();
    done = true;
    reader.join();

    EXPECT_EQ(bad, 0);
    const auto last = store.loadJson("shared");
    ASSERT_EQ(last.state, DocumentState::present);
    EXPECT_EQ(json::requireInteger(*last.value, "round"), 24);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"shared.json"});
}

TEST(LocalStore, RefusesKeysThatAreNotHyphenatedLowerCaseWords) {
    TempDir dir;
    LocalStore store(dir / "data");
    const char* refused[] = {"", "../x", "a/b", "/etc/passwd", ".hidden", "x.json", "Settings", "a b",
                             "-a", "a-", "a--b", "caf\xC3\xA9", "a\nb"};
    for (const char* key : refused) {
        SCOPED_TRACE(key);
        EXPECT_THROW(store.fileFor(key), StoreError);
        EXPECT_THROW(store.save(key, Json::object()), StoreError);
        EXPECT_THROW(store.loadJson(key), StoreError);
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"data"});
    EXPECT_TRUE(namesIn(dir / "data").empty());

    const char* accepted[] = {StoreKey::settings, StoreKey::reports, StoreKey::picks, StoreKey::paper,
                              StoreKey::wallets, "engine-params", "x1", "2026"};
    for (const char* key : accepted) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store.fileFor(key), dir / "data" / (std::string(key) + ".json"));
    }
}

TEST(LocalStore, DefaultFolderFollowsTheEnvironment) {
    struct Case {
        const char* name;
        const char* dataDir;
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"explicit data folder wins", "/srv/ondrika", "/xdg", "/home/u", "/srv/ondrika"},
        {"empty data folder is ignored", "", "/xdg", "/home/u", "/xdg/Ondrika"},
        {"XDG data home", nullptr, "/xdg", "/home/u", "/xdg/Ondrika"},
        {"relative XDG data home is ignored", nullptr, "rel", "/home/u", "/home/u/.local/share/Ondrika"},
        {"home fallback", nullptr, nullptr, "/home/u", "/home/u/.local/share/Ondrika"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv dataDir("ONDRIKA_DATA_DIR", c.dataDir);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(LocalStore::defaultDirectory(), fs::path(c.expected));
    }
}

TEST(LocalStore, AStoreWithoutAFolderUsesTheDefaultOne) {
    TempDir dir;
    ScopedEnv dataDir("ONDRIKA_DATA_DIR", (dir / "from-env").c_str());
    LocalStore store;
    EXPECT_EQ(store.directory(), dir / "from-env");
    EXPECT_TRUE(fs::is_directory(dir / "from-env"));
}

}  // namespace
}  // namespace ondrika
