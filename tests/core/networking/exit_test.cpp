// A program may end whenever its user quits, with transfers (https ones, streamed ones) in flight.
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

extern char** environ;

namespace ondrika {
namespace {

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

TEST(Exit, AProgramEndingWithTransfersInFlightExitsCleanlyEveryTime) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> microseconds(0, 40'000);
    for (int run = 0; run < 40; ++run) {
        const std::string after = std::to_string(microseconds(random));
        SCOPED_TRACE("ended after " + after + " µs");
        const std::string program = ONDRIKA_EXIT_DURING_TRANSFERS;
        char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(after.c_str()), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
    }
}

}  // namespace
}  // namespace ondrika
