// The system's process table, read while processes come and go, as they do on any busy machine.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "core/localai/process_table.h"

namespace ondrika {
namespace {

// A process read just as it ends: /proc lets the file be opened while the process is there, and
// the read fails once the process has been reaped. That gives nothing, like a process already gone.
TEST(SystemProcessTable, AProcessEndingWhileItIsReadGivesNothingRatherThanFailing) {
    const SystemProcessTable& table = SystemProcessTable::shared();
    std::atomic<pid_t> latest{0};
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};  // calls that returned; the spawner goes on until there is one
    // Short-lived children, each reaped at once, so that the reader below keeps meeting one that
    // ends between the file's opening and its reading (a few dozen children are enough for that).
    std::thread spawner([&] {
        for (int i = 0; !stop.load() && (i < 300 || reads.load() == 0); ++i) {
            // Spawned rather than forked: a fork copies this whole process's mappings, slow in
            // the sanitizer build.
            pid_t child = 0;
            char* arguments[] = {const_cast<char*>("true"), nullptr};
            if (::posix_spawn(&child, "/bin/true", nullptr, nullptr, arguments, environ) != 0) break;
            latest.store(child);
            ::waitpid(child, nullptr, 0);
        }
        done.store(true);
    });
    std::optional<std::string> thrown;
    while (!done.load() && !thrown) {
        const pid_t pid = latest.load();
        if (pid == 0) continue;
        try {
            table.commandLine(pid);
            table.parent(pid);
            table.executable(pid);
            reads.fetch_add(1);
        } catch (const std::exception& error) {
            thrown = error.what();
            stop.store(true);
        }
    }
    spawner.join();
    EXPECT_EQ(thrown, std::nullopt) << "reading a process that ended threw";
    EXPECT_GT(reads.load(), 0);
}

// What the table says of this process and of one that has ended.
TEST(SystemProcessTable, ThisProcessIsReadAndAnEndedOneGivesNothing) {
    const SystemProcessTable& table = SystemProcessTable::shared();
    EXPECT_EQ(table.self(), ::getpid());
    EXPECT_EQ(table.parent(::getpid()), ::getppid());
    EXPECT_FALSE(table.commandLine(::getpid()).empty());
    EXPECT_TRUE(table.executable(::getpid()).has_value());

    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(table.parent(child), std::nullopt);
    EXPECT_TRUE(table.commandLine(child).empty());
    EXPECT_EQ(table.executable(child), std::nullopt);
}

}  // namespace
}  // namespace ondrika
