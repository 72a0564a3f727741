#include "core/localai/model_downloader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/util/sha256.h"
#include "core/util/text.h"
#include "support/fake_hub.h"
#include "support/fake_http_server.h"
#include "support/fixtures.h"
#include "support/thrown.h"

namespace ondrika {
namespace {

namespace fs = std::filesystem;
using testing::FakeHTTPServer;
using testing::FakeHub;
using testing::FakeReply;
using testing::RecordedRequest;

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kLarge = 40 * kMiB;       // several progress reports' worth
constexpr std::int64_t kSmall = kMiB + 4321;     // enough for the cases that need no reports

// Reproducible bytes that repeat nowhere (xorshift, eight bytes at a time), made once per size.
struct Payload {
    std::string bytes;
    std::string digest;
};
const Payload& payload(std::int64_t size) {
    static std::mutex mutex;
    static std::map<std::int64_t, Payload> made;
    std::lock_guard lock(mutex);
    auto [entry, added] = made.try_emplace(size);
    if (added) {
        std::string& text = entry->second.bytes;
        text.assign(static_cast<std::size_t>(size) + 7, '\0');
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        for (std::size_t at = 0; at < static_cast<std::size_t>(size); at += sizeof state) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::memcpy(text.data() + at, &state, sizeof state);
        }
        text.resize(static_cast<std::size_t>(size));
        entry->second.digest = Sha256::hex(text);
    }
    return entry->second;
}

std::string fileDigest(const fs::path& file) {
    Sha256 hasher;
    ModelDownloader::hashFile(file, hasher);
    return hasher.hexDigest();
}

// A hub written by hand for what the library-made one cannot tell: how far into its file a reply
// got before the client hung up. It serves one file at any path, a Range ("bytes=N-") with a 206
// from N. Past `holdFrom` it sends nothing more until the client has hung up or ten seconds have
// passed, so a client that stops in time never sees the rest, however much the sockets buffer.
class CountingHub {
public:
    CountingHub(const std::string& file, std::size_t holdFrom) : file_(file), holdFrom_(holdFrom) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "the hub could not listen: " << std::strerror(errno);
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~CountingHub() {
        ::shutdown(listener_, SHUT_RDWR);  // ends the wait in accept()
        thread_.join();
        ::close(listener_);
    }
    CountingHub(const CountingHub&) = delete;
    CountingHub& operator=(const CountingHub&) = delete;

    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/ggml-org/tiny/resolve/main/tiny.gguf";
    }
    // Where in the file each reply ended, once `replies` have ended (waiting up to 20 seconds).
    std::vector<std::size_t> endsAfter(std::size_t replies) {
        std::unique_lock lock(mutex_);
        ended_.wait_for(lock, std::chrono::seconds(20), [&] { return ends_.size() >= replies; });
        return ends_;
    }
    // The Range header of each request, empty where there was none.
    std::vector<std::string> ranges() const {
        std::lock_guard lock(mutex_);
        return ranges_;
    }

private:
    void serve() {
        for (;;) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            const std::size_t end = reply(client);
            ::close(client);
            std::lock_guard lock(mutex_);
            ends_.push_back(end);
            ended_.notify_all();
        }
    }
    // Sends file bytes from `at` up to `to`; where it stopped.
    std::size_t sendFile(int client, std::size_t at, std::size_t to) const {
        while (at < to) {
            const ssize_t count = ::send(client, file_.data() + at, std::min<std::size_t>(to - at, 64 << 10), MSG_NOSIGNAL);
            if (count <= 0) break;
            at += static_cast<std::size_t>(count);
        }
        return at;
    }
    std::size_t reply(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0) return 0;
            request.append(buffer, static_cast<std::size_t>(count));
        }
        std::size_t from = 0;
        std::string range;
        if (const auto at = Text::lowercase(request).find("\r\nrange: bytes="); at != std::string::npos) {
            range = request.substr(at + 9, request.find("\r\n", at + 2) - at - 9);
            from = std::stoul(range.substr(6));
        }
        {
            std::lock_guard lock(mutex_);
            ranges_.push_back(range);
        }
        std::string head = from > 0 ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        head += "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(file_.size() - from) + "\r\n";
        if (from > 0) {
            head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(file_.size() - 1) + "/" +
                    std::to_string(file_.size()) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        if (::send(client, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) return from;
        const std::size_t held = sendFile(client, from, std::max(from, holdFrom_));
        if (held < holdFrom_) return held;
        // A client that has hung up makes the socket readable (end of stream, or an error).
        pollfd hangUp{client, POLLIN | POLLRDHUP, 0};
        if (::poll(&hangUp, 1, 10000) > 0) return held;
        return sendFile(client, held, file_.size());
    }

    const std::string& file_;
    const std::size_t holdFrom_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<std::size_t> ends_;
    std::vector<std::string> ranges_;
};

class ModelDownloaderTest : public ::testing::Test {
protected:
    ModelDownloaderTest() {
        model.id = "tiny";
        model.displayName = "Tiny";
        model.url = hub.url();
        serve(kSmall);
    }
    // The hub serves a file of this size, and the catalogue entry describes it.
    void serve(std::int64_t size) {
        file = &payload(size);
        hub.file = &file->bytes;
        model.sizeBytes = size;
        model.sha256 = file->digest;
    }
    const std::string& bytes() const { return file->bytes; }
    fs::path finalFile() const { return folder.path() / "models" / "tiny.gguf"; }
    fs::path partialFile() const { return folder.path() / "models" / "tiny.gguf.part"; }
    void writePartial(const std::string& bytes) const { testing::writeFile(partialFile(), bytes); }
    std::vector<RecordedRequest> requests() const { return hub.requests(); }

    // Downloads with a fresh downloader, recording every progress report.
    void download(const CancelToken& cancel = {}) {
        ModelDownloader().download(model, folder.path() / "models",
                                   [this](std::int64_t received, std::int64_t total) {
                                       std::lock_guard lock(mutex);
                                       reports.emplace_back(received, total);
                                   },
                                   cancel);
    }
    ModelDownloadError failure(const CancelToken& cancel = {}) {
        const auto error = testing::thrown<ModelDownloadError>([&] { download(cancel); });
        return error.value_or(ModelDownloadError::disk("no error"));
    }
    void expectInstalled() const {
        ASSERT_TRUE(fs::exists(finalFile()));
        EXPECT_FALSE(fs::exists(partialFile()));
        EXPECT_EQ(fileDigest(finalFile()), file->digest);
    }

    testing::TempDir folder;
    FakeHTTPServer server;
    FakeHub hub{server};
    const Payload* file = nullptr;
    LocalModel model;
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
};

TEST_F(ModelDownloaderTest, AFreshDownloadReportsEvery16MiBAndInstallsTheFile) {
    serve(kLarge);
    download();
    expectInstalled();
    // The models folder is made readable only by its user, as the data folder is.
    EXPECT_EQ(fs::status(folder.path() / "models").permissions(), fs::perms::owner_all);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_FALSE(requests()[0].headers.contains("range"));
    // Before the transfer, past 16 and 32 MiB, and at the end.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports.front(), std::make_pair(std::int64_t{0}, kLarge));
    EXPECT_GE(reports[1].first, 16 * kMiB);
    EXPECT_LT(reports[1].first, 17 * kMiB);
    EXPECT_GE(reports[2].first, 32 * kMiB);
    EXPECT_EQ(reports.back(), std::make_pair(kLarge, kLarge));
}

TEST_F(ModelDownloaderTest, ACancelledDownloadPausesAndTheNextResumesWithARange) {
    serve(kLarge);
    CancelToken cancel;
    {
        ModelDownloader downloader;
        const auto error = testing::thrown<ModelDownloadError>([&] {
            downloader.download(model, folder.path() / "models",
                                [&](std::int64_t received, std::int64_t) {
                                    if (received >= 16 * kMiB) cancel.cancel();
                                },
                                cancel);
        });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), ModelDownloadError::Kind::cancelled);
        EXPECT_STREQ(error->what(), "Download paused.");
    }
    ASSERT_TRUE(fs::exists(partialFile()));
    const auto kept = static_cast<std::int64_t>(fs::file_size(partialFile()));
    EXPECT_GE(kept, 16 * kMiB);
    EXPECT_LT(kept, kLarge);
    EXPECT_FALSE(fs::exists(finalFile()));

    download();
    expectInstalled();
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[1].headers.at("range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(reports.front(), std::make_pair(kept, kLarge));
    EXPECT_EQ(reports.back(), std::make_pair(kLarge, kLarge));
}

TEST_F(ModelDownloaderTest, AWholeFileAnsweringARangeStartsThePartialFileOver) {
    hub.ignoreRanges = true;
    writePartial(std::string(100000, 'z'));  // bytes that are not the model's start
    download();
    expectInstalled();
    EXPECT_EQ(requests()[0].headers.at("range"), "bytes=100000-");
}

TEST_F(ModelDownloaderTest, ARangeTheHubRefusesStartsOverOnceFromZero) {
    // The partial file is longer than the hub's file, so it cannot be its start.
    model.sizeBytes = kSmall + kMiB;
    writePartial(bytes() + std::string(100, 'z'));
    const ModelDownloadError error = failure();
    // Once started over, the whole file arrives, shorter than the catalogue says.
    EXPECT_EQ(error.kind(), ModelDownloadError::Kind::incomplete);
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[0].headers.at("range"), "bytes=" + std::to_string(kSmall + 100) + "-");
    EXPECT_FALSE(requests()[1].headers.contains("range"));
    EXPECT_EQ(fs::file_size(partialFile()), static_cast<std::uintmax_t>(kSmall));
}

TEST_F(ModelDownloaderTest, RefusalsAndDamageSayWhatHappened) {
    struct Case {
        const char* name;
        std::function<void(FakeHTTPServer&, FakeHub&, LocalModel&)> setUp;
        std::string partial;
        ModelDownloadError::Kind kind;
        const char* sentence;
        bool partialKept;
    };
    const std::string start = bytes().substr(0, 1000);
    const Case cases[] = {
        {"a 404", [](FakeHTTPServer& s, FakeHub&, LocalModel& m) { m.url = s.baseURL() + "/missing/tiny.gguf"; }, start,
         ModelDownloadError::Kind::http, "Download failed (HTTP 404). It will resume from where it stopped.", true},
        {"a 416 to a request without a range",
         [](FakeHTTPServer& s, FakeHub&, LocalModel& m) {
             m.url = s.baseURL() + "/refused/tiny.gguf";
             s.setReply("/refused/tiny.gguf", FakeReply::text("", 416));
         },
         "", ModelDownloadError::Kind::http, "Download failed (HTTP 416). It will resume from where it stopped.", true},
        {"a part that starts elsewhere", [](FakeHTTPServer&, FakeHub& h, LocalModel&) { h.startShift = 1; }, start,
         ModelDownloadError::Kind::http, "Download failed (HTTP 206). It will resume from where it stopped.", true},
        {"a digest that differs", [](FakeHTTPServer&, FakeHub&, LocalModel& m) { m.sha256 = std::string(64, '0'); },
         start, ModelDownloadError::Kind::checksum,
         "The downloaded file was damaged. Ondrika deleted it; please try again.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalModel original = model;
        c.setUp(server, hub, model);
        writePartial(c.partial);
        const ModelDownloadError error = failure();
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_STREQ(error.what(), c.sentence);
        EXPECT_EQ(fs::exists(partialFile()), c.partialKept);
        if (c.partialKept) {
            EXPECT_TRUE(testing::readFile(partialFile()) == c.partial);
        }
        EXPECT_FALSE(fs::exists(finalFile()));
        model = original;
        hub.startShift = 0;
        fs::remove(partialFile());
    }
}

TEST_F(ModelDownloaderTest, ATransferEndedEarlyKeepsWhatArrivedForTheNextTry) {
    // A chunked reply that ends cleanly after ten bytes.
    FakeReply shortReply = FakeReply::text(bytes().substr(0, 10));
    shortReply.contentType = "application/octet-stream";
    shortReply.pacing = std::chrono::milliseconds(1);
    server.setReply("/short/tiny.gguf", shortReply);
    model.url = server.baseURL() + "/short/tiny.gguf";
    const ModelDownloadError error = failure();
    EXPECT_EQ(error.kind(), ModelDownloadError::Kind::incomplete);
    EXPECT_STREQ(error.what(), "The download stopped before the whole file arrived. It will resume from where it stopped.");
    EXPECT_TRUE(testing::readFile(partialFile()) == bytes().substr(0, 10));
}

TEST_F(ModelDownloaderTest, AHubSendingMoreThanTheModelStopsTheDownloadAtTheModelsSize) {
    struct Case {
        const char* name;
        std::int64_t held;  // bytes of the model already in the partial file
    };
    const Case cases[] = {{"a fresh download", 0}, {"a resumed download", 24 * kMiB}};
    serve(kLarge);
    // The model's bytes, then as many again: a file that is not the catalogue's.
    const Payload& doubled = payload(2 * kLarge);
    ASSERT_TRUE(doubled.bytes.compare(0, bytes().size(), bytes()) == 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing past one more MiB goes out while the client is still there.
        const std::size_t holdFrom = static_cast<std::size_t>(kLarge + kMiB);
        CountingHub oversized(doubled.bytes, holdFrom);
        model.url = oversized.url();
        writePartial(bytes().substr(0, static_cast<std::size_t>(c.held)));
        reports.clear();

        const ModelDownloadError error = failure();
        EXPECT_EQ(error.kind(), ModelDownloadError::Kind::oversized);
        EXPECT_STREQ(error.what(), "The download was larger than the model should be. Ondrika deleted it; please try again.");
        EXPECT_EQ(oversized.ranges(), std::vector<std::string>{c.held > 0 ? "bytes=" + std::to_string(c.held) + "-" : ""});
        // Nothing past the model's size was taken in, and the client hung up there rather than
        // reading on to the hub's end.
        for (const auto& [received, total] : reports) EXPECT_LE(received, total);
        const auto ends = oversized.endsAfter(1);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_LE(ends[0], holdFrom);
        // What arrived is not the catalogue's file: nothing of it is kept to resume from.
        EXPECT_FALSE(fs::exists(partialFile()));
        EXPECT_FALSE(fs::exists(finalFile()));
    }
}

TEST_F(ModelDownloaderTest, APartialFileOfTheWholeSizeIsVerifiedWithoutAsking) {
    model.sha256 = Text::uppercase(file->digest);  // a digest written in capitals matches too
    writePartial(bytes());
    download();
    expectInstalled();
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(reports, (std::vector<std::pair<std::int64_t, std::int64_t>>{{kSmall, kSmall}}));

    // One byte too many fails the digest and is deleted.
    fs::remove(finalFile());
    writePartial(bytes() + "!");
    EXPECT_EQ(failure().kind(), ModelDownloadError::Kind::checksum);
    EXPECT_FALSE(fs::exists(partialFile()));
    EXPECT_TRUE(requests().empty());
}

TEST_F(ModelDownloaderTest, AnInstalledModelIsLeftAlone) {
    testing::writeFile(finalFile(), "already here");
    download();
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(testing::readFile(finalFile()), "already here");
}

TEST_F(ModelDownloaderTest, DiskTroubleIsTheSavingError) {
    // A folder that cannot be made: a file stands where it would go.
    testing::writeFile(folder.path() / "blocked", "");
    const auto blocked = testing::thrown<ModelDownloadError>(
        [&] { ModelDownloader().download(model, folder.path() / "blocked" / "models"); });
    ASSERT_TRUE(blocked.has_value());
    EXPECT_EQ(blocked->kind(), ModelDownloadError::Kind::disk);
    EXPECT_TRUE(std::string(blocked->what()).starts_with("Couldn't save the model: ")) << blocked->what();

    // A write refused past 1 MiB (the limit on the size of files this process writes).
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    small.rlim_cur = kMiB;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto full = testing::thrown<ModelDownloadError>([&] { download(); });
    ::setrlimit(RLIMIT_FSIZE, &original);
    ::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->kind(), ModelDownloadError::Kind::disk);
    EXPECT_STREQ(full->what(), "Couldn't save the model: File too large");
    EXPECT_EQ(fs::file_size(partialFile()), static_cast<std::uintmax_t>(kMiB));
    EXPECT_TRUE(testing::readFile(partialFile()) == bytes().substr(0, kMiB));
}

TEST(ModelDownloaderFiles, TheFilesAreNamedAfterTheModelsAddress) {
    LocalModel model;
    model.id = "qwen3.5-4b";
    model.url = "https://huggingface.co/ggml-org/Qwen3.5-4B-GGUF/resolve/main/Qwen3.5-4B-Q4_K_M.gguf";
    EXPECT_EQ(ModelDownloader::finalURL(model, "/data/models"), "/data/models/Qwen3.5-4B-Q4_K_M.gguf");
    EXPECT_EQ(ModelDownloader::partialURL(model, "/data/models"), "/data/models/Qwen3.5-4B-Q4_K_M.gguf.part");
}

}  // namespace
}  // namespace ondrika
