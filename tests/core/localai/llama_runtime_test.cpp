#include "core/localai/llama_runtime.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "core/networking/http_client.h"
#include "support/fake_http_server.h"
#include "runtime_fixture.h"
#include "support/thrown.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::processGone;
using testing::standInEvents;
using namespace std::chrono_literals;

class LlamaRuntimeTest : public testing::RuntimeTest {};

int healthStatus(const std::string& base) {
    HTTPRequest request;
    request.url = base + "/health";
    return HTTPClient().send(request).status;
}

TEST_F(LlamaRuntimeTest, StartsTheServerOnAFreePortAndWaitsUntilItIsHealthy) {
    const LocalModel light = model("light", "loading 2");
    const std::string base = runtime->ensureRunning(light);

    EXPECT_EQ(base, "http://127.0.0.1:" + std::to_string(runtime->port()));
    EXPECT_EQ(healthStatus(base), 200);
    // Two answers of 503, each followed by a half-second pause, before the 200.
    EXPECT_GE(sleeper.pauses, 2);
    const pid_t pid = *runtime->serverPid();
    EXPECT_EQ(pidFileText(), std::to_string(pid));  // digits only, no line end
    EXPECT_EQ(standInEvents(models / "light.gguf"), std::vector<std::string>{"started " + std::to_string(pid)});

    HTTPRequest request;
    request.url = base + "/args";
    const Json arguments = json::parse(HTTPClient().send(request).body).root().toJson();
    const Json expected = {testing::standInServer().string(),
                           "-m", (models / "light.gguf").string(),
                           "--host", "127.0.0.1",
                           "--port", std::to_string(runtime->port()),
                           "-c", "4096",
                           "--jinja", "-ngl", "999", "--parallel", "1", "--swa-full",
                           "--spec-type", "ngram-simple"};
    EXPECT_EQ(arguments, expected);
    EXPECT_NE(runtime->logTail().find("main: loading model"), std::string::npos) << runtime->logTail();
}

TEST_F(LlamaRuntimeTest, TheSameModelReusesTheServerWithoutAsking) {
    const LocalModel light = model("light");
    const std::string base = runtime->ensureRunning(light);
    const pid_t pid = *runtime->serverPid();
    const int pauses = sleeper.pauses;
    EXPECT_EQ(runtime->ensureRunning(light), base);
    EXPECT_EQ(runtime->serverPid(), pid);
    EXPECT_EQ(sleeper.pauses, pauses);
    EXPECT_EQ(standInEvents(models / "light.gguf").size(), 1u);
}

TEST_F(LlamaRuntimeTest, AnotherModelEndsTheOldServerAndStartsAnew) {
    const LocalModel light = model("light");
    const LocalModel strong = model("strong");
    runtime->ensureRunning(light);
    const pid_t first = *runtime->serverPid();
    const std::string base = runtime->ensureRunning(strong);
    const pid_t second = *runtime->serverPid();

    EXPECT_NE(second, first);
    EXPECT_TRUE(processGone(first));
    EXPECT_EQ(standInEvents(models / "light.gguf"),
              (std::vector<std::string>{"started " + std::to_string(first), "term"}));
    EXPECT_EQ(pidFileText(), std::to_string(second));
    EXPECT_EQ(healthStatus(base), 200);
}

TEST_F(LlamaRuntimeTest, StopsAfterMoreThanTheIdleTimeout) {
    // Counted from when the call began, not from when the server was ready.
    const TimePoint asked = clock.now();
    runtime->ensureRunning(model("light"));
    const pid_t pid = *runtime->serverPid();
    clock.set(asked + 600s);
    runtime->stopIfIdle();
    EXPECT_EQ(runtime->serverPid(), pid);  // exactly the timeout is not more than it

    clock.set(asked + 600s + 1ms);
    runtime->stopIfIdle();
    EXPECT_EQ(runtime->serverPid(), std::nullopt);
    EXPECT_TRUE(processGone(pid));
    EXPECT_FALSE(pidFileExists());

    // A shorter timeout counts from the latest call.
    runtime->setIdleTimeout(30s);
    const TimePoint again = clock.now();
    runtime->ensureRunning(model("light"));
    clock.set(again + 31s);
    runtime->stopIfIdle();
    EXPECT_EQ(runtime->serverPid(), std::nullopt);
}

TEST_F(LlamaRuntimeTest, WithoutAServerStopsTouchOnlyWhatTheyShould) {
    testing::writeFile(data.path() / "llama-server.pid", "not a number");
    clock.advance(3600s);
    runtime->stopIfIdle();
    EXPECT_EQ(pidFileText(), "not a number");
    runtime->stop();
    EXPECT_FALSE(pidFileExists());
    runtime->stop();
}

std::string startFailure(LlamaRuntime& runtime, const LocalModel& model, LlamaRuntimeError::Kind kind) {
    const auto error = testing::thrown<LlamaRuntimeError>([&] { runtime.ensureRunning(model); });
    if (!error) return "";
    EXPECT_EQ(error->kind(), kind);
    return error->what();
}

TEST_F(LlamaRuntimeTest, AMissingProgramOrModelIsSaidPlainly) {
    LocalModel absent = model("absent");
    std::filesystem::remove(models / "absent.gguf");
    testing::writeFile(models / "absent.gguf.part", "half");

    EXPECT_EQ(startFailure(*runtime, absent, LlamaRuntimeError::Kind::modelMissing),
              "The AI model hasn't finished downloading yet.");
    EXPECT_FALSE(runtime->isInstalled(absent));
    EXPECT_FALSE(runtime->canStart(absent));

    LlamaRuntime::Options noEngine = options();
    noEngine.findEngine = [] { return std::nullopt; };
    LlamaRuntime without(models, noEngine);
    // The program is looked for first, even when the model is missing too.
    EXPECT_EQ(startFailure(without, absent, LlamaRuntimeError::Kind::engineMissing),
              "The built-in AI engine is missing from this copy of Ondrika. Reinstall the app.");
    EXPECT_FALSE(without.canStart(model("present")));
    EXPECT_TRUE(runtime->canStart(model("present")));
}

TEST_F(LlamaRuntimeTest, AServerThatExitsFailsAtOnceWithItsLastWords) {
    const LocalModel broken = model("broken", "exit 1 gguf_init_from_file: invalid magic characters 'lmth'");
    // Each pause moves the clock half a second; the program needs some real time to start and end.
    sleeper.onPause = [&](int pause) {
        if (pause != 1) return;
        EXPECT_TRUE(testing::eventually([&] { return runtime->logTail().find("lmth") != std::string::npos; }));
    };
    const std::string message = startFailure(*runtime, broken, LlamaRuntimeError::Kind::failedToStart);
    EXPECT_TRUE(message.starts_with("The built-in AI couldn't start. ")) << message;
    EXPECT_TRUE(message.ends_with("gguf_init_from_file: invalid magic characters 'lmth'\n")) << message;
    EXPECT_LT(sleeper.pauses, 100);  // nowhere near the four minutes (480 pauses)
    EXPECT_EQ(runtime->serverPid(), std::nullopt);
    EXPECT_FALSE(pidFileExists());
}

TEST_F(LlamaRuntimeTest, AServerThatNeverTurnsHealthyIsStoppedAfterFourMinutes) {
    sleeper.step = 30s;  // eight health requests fill the four minutes
    // The port is free when picked, but another program may take it before the server binds it
    // (on a busy machine another test does); the runtime then starts the server again on another
    // port, and the four minutes count from that launch.
    FakeHTTPServer holder;
    struct Case {
        const char* name;
        int busyPicks;  // the first picks that hand out the held port
    };
    const Case cases[] = {
        {"the first launch binds its port", 0},
        {"the first launch finds its port taken", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int picks = 0;
        TimePoint picked;
        LlamaRuntime::Options picking = options();
        picking.pickPort = [&] {
            picked = clock.now();
            return picks++ < c.busyPicks ? holder.port() : LlamaRuntime::freePort();
        };
        LlamaRuntime runtime(models, picking);
        const LocalModel stuck =
            model("stuck-" + std::to_string(c.busyPicks), "never-ready\nsay llama_model_load: loading tensors");
        // The fake clock moves on only once a launch's server listens or has ended (see the fixture),
        // and its four minutes pass in a moment of real time: each pause also waits until the
        // runtime has read what every launch so far wrote as it started, before its bind.
        const auto said = [&] {
            const std::string tail = runtime.logTail();
            int count = 0;
            for (std::size_t at = 0; (at = tail.find("loading tensors", at)) != std::string::npos; ++at) ++count;
            return count;
        };
        sleeper.onPause = [&](int) { EXPECT_TRUE(testing::eventually([&] { return said() >= picks; })); };
        const std::string message = startFailure(runtime, stuck, LlamaRuntimeError::Kind::failedToStart);
        sleeper.onPause = nullptr;
        EXPECT_GT(picks, c.busyPicks) << "the held port was given up";
        EXPECT_EQ(clock.now() - picked, std::chrono::duration_cast<TimePoint::duration>(240s));
        EXPECT_NE(message.find("llama_model_load: loading tensors"), std::string::npos) << message;
        // Only the launch that bound its port started (one that cannot bind leaves no events).
        const auto events = standInEvents(models / stuck.fileName());
        ASSERT_EQ(events.size(), 2u);
        EXPECT_TRUE(events[0].starts_with("started ")) << events[0];
        EXPECT_EQ(events[1], "term");
        EXPECT_TRUE(processGone(std::stoi(events[0].substr(8))));
        EXPECT_EQ(runtime.serverPid(), std::nullopt);
    }
}

TEST_F(LlamaRuntimeTest, APortTakenBeforeTheServerBindsItIsGivenUpForAnother) {
    // Another program takes the port between its pick and the server's bind: here a loopback
    // server of the test's own, which holds it for the whole test and answers every path with 404.
    FakeHTTPServer holder;
    struct Case {
        const char* name;
        int busyPicks;  // the first picks that hand out the held port
    };
    const Case cases[] = {
        {"once: the next start takes another port", 1},
        {"every time: the start fails with the server's last words", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int picks = 0;
        LlamaRuntime::Options picking = options();
        picking.pickPort = [&] { return picks++ < c.busyPicks ? holder.port() : LlamaRuntime::freePort(); };
        LlamaRuntime runtime(models, picking);
        const LocalModel light = model(std::string("light-") + std::to_string(c.busyPicks));

        if (c.busyPicks < LlamaRuntime::startAttempts) {
            const std::string base = runtime.ensureRunning(light);
            EXPECT_NE(runtime.port(), holder.port());
            EXPECT_EQ(base, "http://127.0.0.1:" + std::to_string(runtime.port()));
            EXPECT_EQ(healthStatus(base), 200);
            // The held port was given up for another, and the runtime stopped picking once a
            // server bound its port. The next pick is free when picked, but on a busy machine
            // another program may take it before the server binds it, so one more pick may follow.
            EXPECT_GT(picks, c.busyPicks);
            EXPECT_LE(picks, LlamaRuntime::startAttempts);
            EXPECT_EQ(pidFileText(), std::to_string(*runtime.serverPid()));
            // The launch that could not bind left no server behind: one started, the one running.
            EXPECT_EQ(standInEvents(models / light.fileName()),
                      std::vector<std::string>{"started " + std::to_string(*runtime.serverPid())});
        } else {
            const std::string message = startFailure(runtime, light, LlamaRuntimeError::Kind::failedToStart);
            EXPECT_TRUE(message.starts_with("The built-in AI couldn't start. ")) << message;
            EXPECT_TRUE(message.ends_with("error: couldn't bind HTTP server socket, hostname: 127.0.0.1, port: " +
                                          std::to_string(holder.port()) + "\n"))
                << message;
            EXPECT_EQ(picks, LlamaRuntime::startAttempts);  // a few tries, then it gives up
            EXPECT_EQ(runtime.serverPid(), std::nullopt);
            EXPECT_FALSE(pidFileExists());
        }
    }
}

TEST_F(LlamaRuntimeTest, AProgramTheSystemWillNotRunFailsWithTheSystemsReason) {
    const std::filesystem::path notProgram = data.path() / "llama-server";
    testing::writeFile(notProgram, "not a program");  // not executable
    LlamaRuntime::Options refused = options();
    refused.findEngine = [&] { return notProgram; };
    LlamaRuntime runtime(models, refused);
    EXPECT_EQ(startFailure(runtime, model("light"), LlamaRuntimeError::Kind::failedToStart),
              "The built-in AI couldn't start. Permission denied");
    EXPECT_EQ(runtime.serverPid(), std::nullopt);
    EXPECT_NE(runtime.port(), 0);  // taken before the launch
}

TEST_F(LlamaRuntimeTest, AServerIgnoringTerminationIsKilledAfterTheGrace) {
    LlamaRuntime::Options graced = options();
    // Far longer than a busy machine may keep the server from running its handler, which notes
    // the ignored request before the kill.
    graced.terminateGrace = 2s;
    LlamaRuntime runtime(models, graced);
    runtime.ensureRunning(model("stubborn", "loading 0\nignore-term"));
    const pid_t pid = *runtime.serverPid();
    runtime.stop();
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(standInEvents(models / "stubborn.gguf").at(1), "term ignored");
}

TEST_F(LlamaRuntimeTest, TheRuntimeGoingAwayEndsItsServer) {
    runtime->ensureRunning(model("light"));
    const pid_t pid = *runtime->serverPid();
    runtime.reset();
    EXPECT_TRUE(processGone(pid));
}

// A caller on a thread of its own, joined when it goes, whatever the caller on the test's thread
// threw: the address it was handed, or the message of what it threw.
class SecondCaller {
public:
    explicit SecondCaller(std::function<std::string()> call)
        : thread_([this, call = std::move(call)] {
              try {
                  base = call();
              } catch (const std::exception& error) {
                  failure = error.what();
              }
              returned = true;
          }) {}
    ~SecondCaller() { join(); }
    SecondCaller(const SecondCaller&) = delete;
    SecondCaller& operator=(const SecondCaller&) = delete;
    void join() {
        if (thread_.joinable()) thread_.join();
    }

    std::atomic<bool> returned = false;
    std::string base;     // read once joined
    std::string failure;  // read once joined

private:
    std::thread thread_;
};

// What the first caller was handed, or the message of what it threw.
std::string handedOrFailure(const std::function<std::string()>& call) {
    try {
        return call();
    } catch (const std::exception& error) {
        return std::string("threw: ") + error.what();
    }
}

TEST_F(LlamaRuntimeTest, ASecondCallerWaitsForTheSameStart) {
    const LocalModel slow = model("slow", "loading 4");
    std::optional<SecondCaller> second;
    sleeper.onPause = [&](int pause) {
        if (pause != 1) return;
        // The first caller is between two health requests: a second caller arrives now and must
        // not be handed the address of a server that is still loading.
        second.emplace([&] { return runtime->ensureRunning(slow); });
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(second->returned);
    };
    const std::string base = handedOrFailure([&] { return runtime->ensureRunning(slow); });
    ASSERT_TRUE(second.has_value());
    second->join();
    EXPECT_EQ(base, "http://127.0.0.1:" + std::to_string(runtime->port()));
    EXPECT_EQ(second->base, base) << second->failure;
    EXPECT_EQ(standInEvents(models / "slow.gguf").size(), 1u);  // one process
}

TEST_F(LlamaRuntimeTest, ASecondCallerArrivingAfterALaunchEndedWaitsForTheNextLaunch) {
    // The first launch cannot bind its port (another program took it) and ends; a second caller
    // arrives before the first has seen it end. It must wait for the launch the first caller makes
    // next, not start a server of its own under the first caller, which would fail the first.
    FakeHTTPServer holder;
    int picks = 0;
    LlamaRuntime::Options picking = options();
    picking.pickPort = [&] { return picks++ == 0 ? holder.port() : LlamaRuntime::freePort(); };
    runtime = std::make_unique<LlamaRuntime>(models, picking);
    const LocalModel light = model("light");
    std::optional<SecondCaller> second;
    sleeper.onPause = [&](int pause) {
        if (pause != 1) return;
        const auto pid = runtime->serverPid();
        ASSERT_TRUE(pid.has_value());
        const std::string launched = std::to_string(*pid);
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (!testing::processEnded(launched) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(testing::processEnded(launched));
        second.emplace([&] { return runtime->ensureRunning(light); });
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(second->returned);
    };
    const std::string base = handedOrFailure([&] { return runtime->ensureRunning(light); });
    ASSERT_TRUE(second.has_value());
    second->join();
    EXPECT_EQ(base, "http://127.0.0.1:" + std::to_string(runtime->port()));
    EXPECT_NE(runtime->port(), holder.port());
    EXPECT_EQ(second->base, base) << second->failure;
    EXPECT_EQ(healthStatus(base), 200);
    // One launch after the one that could not bind; on a busy machine another program may take
    // the next free port too, so one more may follow.
    EXPECT_GE(picks, 2);
    EXPECT_LE(picks, LlamaRuntime::startAttempts);
    EXPECT_EQ(standInEvents(models / light.fileName()),
              std::vector<std::string>{"started " + std::to_string(*runtime->serverPid())});
}

TEST_F(LlamaRuntimeTest, ACancelledWaitLeavesTheServerStartingForTheNextCaller) {
    const LocalModel slow = model("slow", "loading 3");
    CancelToken cancel;
    sleeper.onPause = [&](int pause) {
        if (pause == 1) cancel.cancel();
    };
    EXPECT_THROW(runtime->ensureRunning(slow, cancel), Cancelled);
    const auto pid = runtime->serverPid();
    ASSERT_TRUE(pid.has_value());
    sleeper.onPause = nullptr;
    const std::string base = runtime->ensureRunning(slow);
    EXPECT_EQ(runtime->serverPid(), pid);
    EXPECT_EQ(healthStatus(base), 200);
}

TEST_F(LlamaRuntimeTest, AStopDuringTheStartFailsIt) {
    sleeper.onPause = [&](int pause) {
        if (pause == 1) runtime->stop();
    };
    const auto error = testing::thrown<LlamaRuntimeError>([&] { runtime->ensureRunning(model("slow", "loading 5")); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), LlamaRuntimeError::Kind::failedToStart);
    EXPECT_EQ(runtime->serverPid(), std::nullopt);
}

TEST(LlamaRuntimeOutput, TheTailKeepsTheLastCharacters) {
    struct Case {
        const char* name;
        std::size_t before;
        std::size_t added;
        std::size_t after;
    };
    const Case cases[] = {
        {"up to the limit all is kept", 3990, 10, 4000},
        {"past it, the last 2000 remain", 3990, 20, 2000},
        {"one large chunk", 0, 9000, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tail(c.before, 'a');
        std::string chunk(c.added, 'b');
        if (!chunk.empty()) chunk.back() = 'z';
        const std::string result = LlamaRuntime::withOutput(tail, chunk);
        EXPECT_EQ(result.size(), c.after);
        EXPECT_EQ(result.back(), 'z');
    }
    // Characters, not bytes: a two-byte letter counts once and is never cut in half.
    EXPECT_EQ(LlamaRuntime::withOutput(std::string(3999, 'x'), "é"), std::string(3999, 'x') + "é");
    EXPECT_EQ(LlamaRuntime::withOutput("", std::string(2500, 'x') + std::string(1600, 'y') + "é"),
              std::string(399, 'x') + std::string(1600, 'y') + "é");
    EXPECT_EQ(LlamaRuntime::withOutput(std::string(3000, 'x'), "é" + std::string(1999, 'y')),
              "é" + std::string(1999, 'y'));
}

TEST(LlamaRuntimeFiles, TheServerProgramAndTheFoldersAreWhereTheySay) {
    const testing::TempDir data;
    const testing::ScopedEnv dataDir("ONDRIKA_DATA_DIR", data.path().c_str());
    EXPECT_EQ(LlamaRuntime::defaultModelsDirectory(), data.path() / "models");
    EXPECT_EQ(LlamaRuntime(data.path() / "models").pidFile(), data.path() / "llama-server.pid");

    {
        const testing::ScopedEnv engine("ONDRIKA_LLAMA_SERVER", "/opt/llama/llama-server");
        const auto candidates = LlamaRuntime::engineCandidates();
        ASSERT_EQ(candidates.size(), 4u);
        EXPECT_EQ(candidates[0], "/opt/llama/llama-server");
        EXPECT_EQ(candidates[1], std::filesystem::read_symlink("/proc/self/exe").parent_path() / "llama-server");
        EXPECT_EQ(candidates[2], "/usr/local/bin/llama-server");
        EXPECT_EQ(candidates[3], "/usr/bin/llama-server");
    }
    {
        const testing::ScopedEnv engine("ONDRIKA_LLAMA_SERVER", nullptr);
        EXPECT_EQ(LlamaRuntime::engineCandidates().size(), 3u);
    }
    {
        const testing::ScopedEnv engine("ONDRIKA_LLAMA_SERVER", testing::standInServer().c_str());
        EXPECT_EQ(LlamaRuntime::engineURL(), testing::standInServer());
    }
    {
        // A file that is not executable is passed over.
        testing::writeFile(data.path() / "llama-server", "#!/bin/sh\n");
        const testing::ScopedEnv engine("ONDRIKA_LLAMA_SERVER", (data.path() / "llama-server").c_str());
        EXPECT_NE(LlamaRuntime::engineURL(), data.path() / "llama-server");
    }
}

TEST(LlamaRuntimeFiles, AFreePortCanBeBound) {
    const int port = LlamaRuntime::freePort();
    ASSERT_GT(port, 0);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(socket);
}

}  // namespace
}  // namespace ondrika
