/*
 * Reads the process's mapping list, picks the read-only file mappings that hold no page of their
 * own, and has the kernel drop their pages. The parser fills one Mapping at a time and files it
 * when the next header or the end of the text comes. releaseAfterSheet() runs this on a detached
 * thread after a wait, over the names engineLibraries() gives. Calls share one atomic flag, which
 * keeps a second wait from starting beside the first.
 */
#include "app/shell/engine_memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <QtCore/QDebug>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

namespace ondrika::EngineMemory {

namespace {

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    // True until a header reads in full, so a mapping whose header fails is refused by wanted()
    // whatever its fields say.
    bool writable = true;
    std::string path;
    long rss = 0;        // kB
    long anonymous = 0;  // kB: pages of the mapping's own (copies made on write)
    // Set once the Anonymous field is read; a record cut off before it is never chosen.
    bool complete = false;
};

bool wanted(const Mapping& mapping, const std::vector<std::string>& names) {
    if (!mapping.complete || mapping.writable || mapping.anonymous != 0 || mapping.rss == 0) return false;
    if (mapping.path.empty() || mapping.path.front() != '/') return false;
    // Only the file name is searched, so a directory that happens to contain one of the names does
    // not match.
    const std::string file = std::filesystem::path(mapping.path).filename().string();
    for (const std::string& name : names)
        if (!name.empty() && file.find(name) != std::string::npos) return true;
    // An empty name was skipped above because find("") succeeds on any text and would choose every
    // eligible file.
    return false;
}

}  // namespace

Dropped dropFilePages(const std::vector<std::string>& names, const std::filesystem::path& smaps) {
    std::ifstream in(smaps);
    // Filled completely before the first page is dropped, so the list is not read while it is
    // being changed.
    std::vector<Mapping> chosen;
    Mapping current;
    const auto finish = [&] {
        if (wanted(current, names)) chosen.push_back(current);
        current = Mapping{};
    };
    std::string line;
    while (std::getline(in, line)) {
        // A mapping's header: "start-end perms offset device inode [path]"; its fields follow as
        // "Name:  value kB".
        const auto dash = line.find('-');
        const auto space = line.find(' ');
        // A header starts with hex digits up to its dash. A field such as "Rss:" fails this
        // because its first character outside 0-9a-f is not a dash.
        if (dash != std::string::npos && space != std::string::npos && dash < space &&
            line.find_first_not_of("0123456789abcdef") == dash) {
            finish();
            std::istringstream header(line);
            std::string range, perms, offset, device, inode;
            header >> range >> perms >> offset >> device >> inode;
            std::getline(header >> std::ws, current.path);
            const auto number = [](std::string_view text, std::uintptr_t& value) {
                // The whole text must be hex: "7f00" reads, "7f0x" stops early and is refused.
                const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
                return error == std::errc() && end == text.data() + text.size() && !text.empty();
            };
            const std::string_view bounds(range);
            const auto split = bounds.find('-');
            // "1000-3000" gives 0x1000 and 0x3000, a length of 8192 bytes; an empty or reversed
            // range is refused.
            const bool read = split != std::string_view::npos && number(bounds.substr(0, split), current.start) &&
                              number(bounds.substr(split + 1), current.end) && current.end > current.start;
            // A header that does not read leaves the mapping incomplete, so it is not touched.
            if (!read) continue;
            // "r-xp" has '-' in second place and is read-only; text too short to tell counts as
            // writable.
            current.writable = perms.size() < 2 || perms[1] != '-';
            continue;
        }
        std::istringstream field(line);
        std::string name;
        long value = 0;
        field >> name >> value;
        if (name == "Rss:") current.rss = value;
        if (name == "Anonymous:") {
            current.anonymous = value;
            current.complete = true;
        }
    }
    // No header follows the last mapping, so it is filed here.
    finish();

    Dropped dropped;
    for (const Mapping& mapping : chosen) {
        // A read-only private mapping without pages of its own is the file itself: dropping its
        // pages loses nothing, the next touch reads them back.
        if (::madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) != 0) continue;
        // Counts what was resident when the list was read; a mapping the kernel refused is skipped
        // and not counted.
        dropped.kilobytes += mapping.rss;
        dropped.mappings += 1;
    }
    return dropped;
}

std::vector<std::string> engineLibraries(bool drawsWithoutGL) {
    std::vector<std::string> names{"libQt6WebEngine"};
    if (drawsWithoutGL) {
        for (const char* driver : {"_dri.so", "libLLVM", "libgallium"}) names.emplace_back(driver);
    }
    return names;
}

void releaseAfterSheet(bool drawsWithoutGL, int delayMilliseconds) {
    static std::atomic<bool> waiting{false};
    // A call during the wait returns at once, and its own arguments go unused.
    if (waiting.exchange(true)) return;
    std::thread([drawsWithoutGL, delayMilliseconds] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMilliseconds));
        // Cleared before the drop, so a sheet closed while the drop runs gets a later release of
        // its own.
        waiting = false;
        const Dropped dropped = dropFilePages(engineLibraries(drawsWithoutGL));
        ::malloc_trim(0);
        qInfo().noquote() << "research: the closed sheet's browser engine gave back" << dropped.kilobytes / 1024
                          << "MB of its code";
    }).detach();
}

}  // namespace ondrika::EngineMemory
