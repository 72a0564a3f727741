#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ondrika::EngineMemory {

// What one release dropped from the process's resident memory.
struct Dropped {
    long kilobytes = 0;
    int mappings = 0;
};

// Drops the resident pages of the process's read-only file mappings whose file name contains one
// of `names`, when the mapping holds no page of its own (no copy made on write, so every page is
// the file's): the pages go back to the system's file cache, and a later touch reads them again
// from there. Writable mappings, and any mapping holding a page of its own, are left alone.
// `smaps` is the process's own mapping list (/proc/self/smaps); one that cannot be read drops
// nothing.
Dropped dropFilePages(const std::vector<std::string>& names,
                      const std::filesystem::path& smaps = "/proc/self/smaps");

// The libraries the research sheet's browser engine brings into the process with its first web
// pane: the engine's own, and, when the windows draw without OpenGL (no GPU: the engine then loads
// Mesa's software rasterizer as it starts, for nothing the program draws), the GL driver's.
std::vector<std::string> engineLibraries(bool drawsWithoutGL);

// After the research sheet closed: the engine's code stays loaded (its library cannot go while the
// process runs) but none of it runs until a sheet opens again, so its pages are dropped
// (dropFilePages over engineLibraries), and the memory the closed page's objects freed goes back
// to the system (malloc_trim). On a worker thread, after `delayMilliseconds` (the engine ends its
// page in steps after the view is gone); a later call while one waits restarts nothing twice.
void releaseAfterSheet(bool drawsWithoutGL, int delayMilliseconds = 5000);

}  // namespace ondrika::EngineMemory
