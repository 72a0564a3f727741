// The sweep for servers left behind, over a table of made-up processes: which processes it ends,
// how it signals them, and what it does when a process ends or its id passes to another process
// while it looks.
#include <gtest/gtest.h>

#include <csignal>

#include "core/localai/llama_runtime.h"
#include "fake_process_table.h"
#include "runtime_fixture.h"

namespace ondrika {
namespace {

namespace fs = std::filesystem;
using testing::FakeProcessTable;
using Signal = FakeProcessTable::Signal;

constexpr pid_t kServerId = 200;
constexpr pid_t kParentId = 300;

class LlamaRuntimeSweepTest : public testing::RuntimeTest {
protected:
    // This process, running the application's program (none: a program that cannot be told).
    void startSelf(FakeProcessTable& table, bool programKnown = true) const {
        table.start(table.selfId, {programKnown ? std::optional<fs::path>(app) : std::nullopt, 50, {app.string()}});
    }
    // A server on a model of this runtime's folder.
    int startServer(FakeProcessTable& table, pid_t parent = 1, bool endsOnTerm = true) const {
        return table.start(kServerId, {engine, parent, {engine.string(), "-m", (models / "stray.gguf").string(),
                                                        "--host", "127.0.0.1", "--port", "8080"},
                                       endsOnTerm});
    }
    // One sweep by a fresh runtime over `table`, with or without a pid file naming the server.
    void sweep(FakeProcessTable& table, bool pidFile) {
        if (pidFile) testing::writeFile(data.path() / "llama-server.pid", std::to_string(kServerId));
        LlamaRuntime::Options over = options();
        over.processes = &table;
        over.terminateGrace = Seconds(0);
        LlamaRuntime runtime(models, over);
        runtime.reapOrphans();
    }

    const fs::path app = "/opt/ondrika/ondrika";
    const fs::path engine = fs::canonical(testing::standInServer());
};

TEST_F(LlamaRuntimeSweepTest, OnlyServersWhoseApplicationHasGoneAreEnded) {
    struct Case {
        const char* name;
        bool ownProgramKnown;
        std::optional<pid_t> parent;       // none: adopted by init
        std::optional<fs::path> parentProgram;  // none: unknown
        bool ended;
    };
    const fs::path other = "/usr/bin/bash";
    const Case cases[] = {
        {"adopted by init", true, std::nullopt, std::nullopt, true},
        {"a running copy's", true, kParentId, app, false},
        {"a parent running another program", true, kParentId, other, true},
        {"a parent whose program is unknown", true, kParentId, std::nullopt, false},
        {"this copy's program unknown, a parent running another", false, kParentId, other, false},
        {"this copy's program unknown, a parent whose program is unknown", false, kParentId, std::nullopt, false},
        {"this copy's program unknown, adopted by init", false, std::nullopt, std::nullopt, true},
    };
    for (const bool pidFile : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pidFile ? ", named in the pid file" : ", found in the listing"));
            FakeProcessTable table;
            startSelf(table, c.ownProgramKnown);
            if (c.parent) table.start(*c.parent, {c.parentProgram, 1, {"parent"}});
            const int server = startServer(table, c.parent.value_or(1));
            sweep(table, pidFile);
            EXPECT_EQ(table.ended(server), c.ended);
            EXPECT_EQ(table.signalsTo(server).empty(), !c.ended);
        }
    }
}

TEST_F(LlamaRuntimeSweepTest, ServersAreSignalledThroughTheirHandleAndByIdOnlyWithoutHandles) {
    struct Case {
        const char* name;
        bool handles;
        bool endsOnTerm;
        bool pidFile;
        std::vector<std::pair<int, bool>> signals;  // number, through a handle
    };
    const Case cases[] = {
        {"a stray", true, true, false, {{SIGTERM, true}}},
        {"a stray that shrugs off SIGTERM", true, false, false, {{SIGTERM, true}, {SIGKILL, true}}},
        // Asked once by the pid file's sweep, then ended by the sweep for strays.
        {"the pid file's server that shrugs off SIGTERM", true, false, true,
         {{SIGTERM, true}, {SIGTERM, true}, {SIGKILL, true}}},
        {"a stray, the kernel without handles", false, true, false, {{SIGTERM, false}}},
        {"a stray that shrugs off SIGTERM, the kernel without handles", false, false, false,
         {{SIGTERM, false}, {SIGKILL, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProcessTable table;
        table.handles = c.handles;
        startSelf(table);
        const int server = startServer(table, 1, c.endsOnTerm);
        sweep(table, c.pidFile);
        std::vector<Signal> expected;
        for (const auto& [number, byHandle] : c.signals) expected.push_back({server, number, byHandle});
        EXPECT_EQ(table.signalsTo(server), expected);
        EXPECT_EQ(table.openHandles(), 0);
    }
}

TEST_F(LlamaRuntimeSweepTest, WheneverAServersIdPassesToAnotherProcessOnlyTheServerIsSignalled) {
    for (const bool pidFile : {false, true}) {
        SCOPED_TRACE(pidFile ? "the server named in the pid file" : "a stray found in the listing");
        // How many calls an undisturbed sweep makes on the table.
        int undisturbed = 0;
        {
            FakeProcessTable table;
            startSelf(table);
            const int server = startServer(table);
            sweep(table, pidFile);
            const std::vector<Signal> once{{server, SIGTERM, true}};
            EXPECT_EQ(table.signalsTo(server), once);
            EXPECT_FALSE(table.sentById());
            undisturbed = table.calls;
        }
        ASSERT_GT(undisturbed, 3);
        // The server ends and another program takes its id just before each call in turn.
        for (int moment = 1; moment <= undisturbed; ++moment) {
            SCOPED_TRACE("the id passes before call " + std::to_string(moment));
            FakeProcessTable table;
            startSelf(table);
            startServer(table);
            int newcomer = -1;
            table.beforeCall = [&](int call) {
                if (call == moment) newcomer = table.start(kServerId, {"/usr/bin/sleep", 1, {"sleep", "30"}});
            };
            sweep(table, pidFile);
            ASSERT_GE(newcomer, 0);
            EXPECT_TRUE(table.signalsTo(newcomer).empty());
            EXPECT_FALSE(table.sentById());
            EXPECT_EQ(table.openHandles(), 0);
        }
    }
}

}  // namespace
}  // namespace ondrika
