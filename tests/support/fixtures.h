#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/util/json.h"

namespace ondrika::testing {

// The text of tests/fixtures/<relativePath>; fails the test (throws) when it is missing.
std::string fixtureText(const std::string& relativePath);
// The fixture as a value to build test data from, and as a document for the record readers.
Json fixtureJson(const std::string& relativePath);
JsonDocument fixtureDocument(const std::string& relativePath);

// A fresh empty folder under the system temporary folder (or under `parent`), removed with
// everything in it when the value goes away.
class TempDir {
public:
    TempDir();
    explicit TempDir(const std::filesystem::path& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The names of the entries directly in `folder`, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// Writes `text` to `path`, creating parent folders.
void writeFile(const std::filesystem::path& path, const std::string& text);
std::string readFile(const std::filesystem::path& path);

}  // namespace ondrika::testing
