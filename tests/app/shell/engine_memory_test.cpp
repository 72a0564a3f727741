// Giving back the resident pages of read-only file mappings: only such mappings lose their pages,
// and what they held reads back the same afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/engine_memory.h"

namespace ondrika {
namespace {

// Maps small probe files into the test process, asks for their resident pages to be dropped, and
// checks the result against the kernel's own figures. A probe writes its file, maps it and can
// fault every page in; its resident size is then read from /proc/self/smaps before and after the
// drop. Contents are compared last, because reading a dropped page makes it resident again. The
// other tests feed in damaged mapping lists and check which library names are chosen for each way
// of drawing.
constexpr std::size_t probeSize = 64 * 4096;

// A file of `probeSize` bytes, each page filled with its own byte, mapped into the process.
class MappedProbe {
public:
    MappedProbe(const std::string& name, int protection) {
        path_ = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        {
            // The inner scope closes the stream, so all 64 pages are on disk before the file is
            // mapped; touching a mapped page past the file's end would raise SIGBUS. The letters
            // repeat after 26 pages: page 25 holds 'z' and page 26 holds 'a' again.
            std::ofstream out(path_, std::ios::binary);
            for (std::size_t page = 0; page < probeSize / 4096; ++page) out << std::string(4096, char('a' + page % 26));
        }
        const int fd = ::open(path_.c_str(), O_RDONLY);
        // MAP_PRIVATE lets the writable probe work over a descriptor opened read-only, since its
        // writes go to private copies and never to the file. The mapping outlives the descriptor,
        // which can therefore be closed at once.
        data_ = static_cast<char*>(::mmap(nullptr, probeSize, protection, MAP_PRIVATE, fd, 0));
        ::close(fd);
    }
    ~MappedProbe() {
        ::munmap(data_, probeSize);
        std::filesystem::remove(path_);
    }
    MappedProbe(const MappedProbe&) = delete;
    MappedProbe& operator=(const MappedProbe&) = delete;

    char* data() const { return data_; }
    // Every page touched, so that all are resident.
    void touch() const {
        // The volatile read keeps the compiler from dropping loads whose values are unused. One
        // byte per 4096 is enough to fault a page in.
        for (std::size_t at = 0; at < probeSize; at += 4096) static_cast<void>(static_cast<const volatile char*>(data_)[at]);
    }
    bool intact() const {
        for (std::size_t at = 0; at < probeSize; at += 4096)
            if (data_[at] != char('a' + (at / 4096) % 26)) return false;
        return true;
    }
    // The mapping's resident kB, from the process's mapping list.
    long residentKilobytes() const {
        // In smaps a header line with the path comes before that mapping's fields, so the first
        // Rss line after our file name is the one wanted. The process id in the name keeps other
        // runs' probes apart. Returns -1 when the mapping is not listed, which differs from 0 for
        // a mapping with no resident page.
        std::ifstream smaps("/proc/self/smaps");
        std::string line;
        bool ours = false;
        while (std::getline(smaps, line)) {
            if (line.find(path_.filename().string()) != std::string::npos) {
                ours = true;
            } else if (ours && line.rfind("Rss:", 0) == 0) {
                std::istringstream field(line.substr(4));
                long kb = 0;
                field >> kb;
                return kb;
            }
        }
        return -1;
    }

private:
    std::filesystem::path path_;
    char* data_ = nullptr;
};

TEST(EngineMemory, dropsOnlyTheNamedReadOnlyMappingsAndTheyReadBackTheSame) {
    const MappedProbe readOnly("engine-memory-code", PROT_READ);
    const MappedProbe written("engine-memory-data", PROT_READ | PROT_WRITE);
    const MappedProbe other("unrelated-library", PROT_READ);
    readOnly.touch();
    other.touch();
    written.touch();
    written.data()[4096] = 'Z';  // a page of its own: the mapping is no longer the file alone
    ASSERT_EQ(readOnly.residentKilobytes(), long(probeSize / 1024));

    // The prefix fits both the code and the data probe, so a count of 1 shows that the writable
    // one was passed over for more than its name. 64 pages of 4 kB give the expected 256 kB.
    const EngineMemory::Dropped dropped = EngineMemory::dropFilePages({"engine-memory-"});
    EXPECT_EQ(dropped.mappings, 1);
    EXPECT_EQ(dropped.kilobytes, long(probeSize / 1024));
    EXPECT_EQ(readOnly.residentKilobytes(), 0) << "the read-only mapping's pages went back";
    EXPECT_EQ(other.residentKilobytes(), long(probeSize / 1024)) << "a mapping not named keeps its pages";
    EXPECT_GT(written.residentKilobytes(), 0) << "a writable mapping keeps its pages";

    EXPECT_TRUE(readOnly.intact()) << "the dropped pages read back from the file";
    EXPECT_EQ(written.data()[4096], 'Z') << "the written page was not thrown away";
}

TEST(EngineMemory, aMappingListThatCannotBeReadDropsNothing) {
    const std::filesystem::path list = std::filesystem::temp_directory_path() / ("engine-memory-smaps-" + std::to_string(::getpid()));
    struct Case {
        const char* name;
        const char* text;  // nullptr: no such file
    };
    // Each case must yield an empty result without throwing, even though three of the texts report
    // 8 kB resident.
    for (const Case c : {
             Case{"missing", nullptr},
             Case{"an address without its end", "7f0000000000- r--p 00000000 fe:00 1 /usr/lib/libengine-memory.so\nRss: 8 kB\nAnonymous: 0 kB\n"},
             Case{"an address past the word's range",
                  "7f0000000000-1ffffffffffffffffffff r--p 00000000 fe:00 1 /usr/lib/libengine-memory.so\nRss: 8 kB\nAnonymous: 0 kB\n"},
             Case{"fields without a header", "Rss: 8 kB\nAnonymous: 0 kB\n"},
         }) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(list);
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // before the list is read.
        if (c.text) std::ofstream(list) << c.text;
        EngineMemory::Dropped dropped;
        EXPECT_NO_THROW(dropped = EngineMemory::dropFilePages({"engine-memory"}, list));
        EXPECT_EQ(dropped.mappings, 0);
        EXPECT_EQ(dropped.kilobytes, 0);
    }
    std::filesystem::remove(list);
}

TEST(EngineMemory, theDriverGoesOnlyWhenTheWindowsDrawInSoftware) {
    const auto software = EngineMemory::engineLibraries(true);
    const auto openGL = EngineMemory::engineLibraries(false);
    EXPECT_EQ(openGL, std::vector<std::string>{"libQt6WebEngine"}) << "with a GPU the windows draw through the driver";
    // Only membership is checked here, so the software list may hold further names, while the list
    // for a GPU must match exactly.
    EXPECT_NE(std::find(software.begin(), software.end(), "libLLVM"), software.end());
    EXPECT_NE(std::find(software.begin(), software.end(), "_dri.so"), software.end());
}

}  // namespace
}  // namespace ondrika
