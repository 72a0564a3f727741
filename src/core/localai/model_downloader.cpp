/*
 * Brings a model file to disk so that it can be resumed: hash what the partial file holds, request
 * the rest, write and hash each chunk, compare digests, rename. The hasher and the received count
 * are shared by reference between download() and the stream writer. Both must describe exactly the
 * bytes in the partial file, so starting the file over resets them together. The writer stops a
 * transfer by throwing from its callbacks, and download() answers with a restart, a deletion or an
 * error for the user.
 */
#include "core/localai/model_downloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/storage/local_store.h"
#include "core/util/sha256.h"
#include "core/util/text.h"

namespace ondrika {
namespace fs = std::filesystem;

namespace {

std::string systemText(int error) { return std::generic_category().message(error); }

// A file descriptor closed when it goes.
class File {
public:
    explicit File(int fd) : fd_(fd) {}
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time, by when the number may belong to
    // another file.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

// The first byte a 206 reply carries: "bytes 100-199/200" gives 100.
std::optional<std::int64_t> rangeStart(const Headers& headers) {
    const auto found = headers.find("content-range");
    if (found == headers.end()) return std::nullopt;
    std::string_view value = found->second;
    if (!value.starts_with("bytes ")) return std::nullopt;
    value.remove_prefix(6);
    std::int64_t start = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), start);
    if (error != std::errc() || end == value.data() || end == value.data() + value.size() || *end != '-') {
        return std::nullopt;
    }
    return start;
}

// The range request asked for something past the server's file.
struct RangeRefused {};
// The server sent more than the model's size.
struct Oversized {};

// Writes each chunk to the partial file as it arrives, with the digest and the progress.
class PartialFileWriter final : public HTTPStreamReceiver {
public:
    PartialFileWriter(int fd, Sha256& hasher, std::int64_t& received, std::int64_t total,
                      const ModelDownloader::Progress& progress)
        : fd_(fd), hasher_(hasher), received_(received), requestedFrom_(received), total_(total),
          lastReported_(0), progress_(progress) {}

    void response(int status, const Headers& headers) override {
        if (status == 206) {
            // A missing or unreadable range is an empty optional, which differs from any number
            // and so is refused too. Bytes from another offset would be written in the wrong
            // place.
            if (rangeStart(headers) != requestedFrom_) throw ModelDownloadError::http(status);
            return;
        }
        if (status == 200) {
            // The whole file, whatever was asked: start the partial file over.
            if (received_ > 0) {
                // Truncating does not move the write position, which is still at the old end.
                // Without the seek the next write would leave a gap of zeros before it.
                [[maybe_unused]] const int cut = ::ftruncate(fd_, 0);
                ::lseek(fd_, 0, SEEK_SET);
                hasher_.reset();
                received_ = 0;
            }
            return;
        }
        // With nothing held no range was asked for, so starting over would change nothing and 416
        // is reported like other failures.
        if (status == 416 && requestedFrom_ > 0) throw RangeRefused{};
        throw ModelDownloadError::http(status);
    }

    void data(std::string_view bytes) override {
        // Whatever follows the model's last byte, the file is not the catalogue's: stop reading
        // at once rather than fill the disk until the server stops.
        if (static_cast<std::int64_t>(bytes.size()) > total_ - received_) throw Oversized{};
        // One write may take only part of the chunk, so the loop goes on from where it stopped; an
        // interrupted call is simply repeated.
        for (std::size_t written = 0; written < bytes.size();) {
            const ssize_t count = ::write(fd_, bytes.data() + written, bytes.size() - written);
            if (count < 0) {
                if (errno == EINTR) continue;
                throw ModelDownloadError::disk(systemText(errno));
            }
            written += static_cast<std::size_t>(count);
        }
        // Hashed and counted only once the whole chunk is written. If a write fails midway the
        // file may be longer than the count, which does no harm because the next download() hashes
        // the file again.
        hasher_.update(bytes);
        received_ += static_cast<std::int64_t>(bytes.size());
        // The last chunk rarely completes a full interval, so reaching the total reports on its
        // own.
        if (received_ - lastReported_ >= ModelDownloader::reportEvery || received_ == total_) {
            lastReported_ = received_;
            if (progress_) progress_(received_, total_);
        }
    }

private:
    int fd_;
    // These references point at locals of download(), which outlive the writer, and carry the
    // state on to the next round and the final check.
    Sha256& hasher_;
    std::int64_t& received_;
    // A copy of the count when the request was made, since received_ grows during the transfer. A
    // writer therefore serves one request only.
    const std::int64_t requestedFrom_;
    const std::int64_t total_;
    // Starts at 0 even on a resume, so with 100 MiB already held the first chunk is reported at
    // once.
    std::int64_t lastReported_;
    const ModelDownloader::Progress& progress_;
};

}  // namespace

// ---- ModelDownloadError -------------------------------------------------------------------------

ModelDownloadError::ModelDownloadError(Kind kind, int status, const std::string& sentence)
    : Error(sentence), kind_(kind), status_(status) {}

// The only factory with a real status; the others pass 0. The promise to resume rests on
// download() letting this error through without deleting the partial file.
ModelDownloadError ModelDownloadError::http(int status) {
    return ModelDownloadError(Kind::http, status,
                              "Download failed (HTTP " + std::to_string(status) + "). It will resume from where it stopped.");
}

ModelDownloadError ModelDownloadError::disk(const std::string& message) {
    return ModelDownloadError(Kind::disk, 0, "Couldn't save the model: " + message);
}

ModelDownloadError ModelDownloadError::checksum() {
    return ModelDownloadError(Kind::checksum, 0, "The downloaded file was damaged. Ondrika deleted it; please try again.");
}

ModelDownloadError ModelDownloadError::cancelled() { return ModelDownloadError(Kind::cancelled, 0, "Download paused."); }

ModelDownloadError ModelDownloadError::oversized() {
    return ModelDownloadError(Kind::oversized, 0,
                              "The download was larger than the model should be. Ondrika deleted it; please try again.");
}

ModelDownloadError ModelDownloadError::incomplete() {
    return ModelDownloadError(Kind::incomplete, 0,
                              "The download stopped before the whole file arrived. It will resume from where it stopped.");
}

// ---- ModelDownloader ----------------------------------------------------------------------------

ModelDownloader::ModelDownloader() = default;

ModelDownloader::ModelDownloader(HTTPClient http) : http_(std::move(http)) {}

fs::path ModelDownloader::finalURL(const LocalModel& model, const fs::path& directory) {
    return directory / model.fileName();
}

fs::path ModelDownloader::partialURL(const LocalModel& model, const fs::path& directory) {
    fs::path partial = finalURL(model, directory);
    // Appends to the name itself, where "/" would add a path component: "a.gguf" becomes
    // "a.gguf.part" in the same folder.
    partial += ".part";
    return partial;
}

// The hasher is not reset here and is left open, so the caller can go on feeding it the bytes that
// follow.
std::int64_t ModelDownloader::hashFile(const fs::path& file, Sha256& hasher) {
    const File input(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input.isOpen()) return 0;
    ::posix_fadvise(input.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // On the heap, as 8 MiB is too much for a thread's stack.
    const std::unique_ptr<char[]> buffer(new char[readChunk]);
    std::int64_t total = 0;
    for (;;) {
        const ssize_t count = ::read(input.fd(), buffer.get(), readChunk);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw ModelDownloadError::disk(systemText(errno));
        }
        if (count == 0) return total;
        hasher.update(buffer.get(), static_cast<std::size_t>(count));
        total += count;
    }
}

void ModelDownloader::download(const LocalModel& model, const fs::path& directory, const Progress& progress,
                               const CancelToken& cancel) const {
    const fs::path final = finalURL(model, directory);
    std::error_code error;
    // Existence is enough, without hashing again, because the file gets this name only after its
    // digest has matched.
    if (fs::exists(final, error)) return;
    if (const int failed = LocalStore::makePrivateFolder(directory)) throw ModelDownloadError::disk(systemText(failed));

    const fs::path partial = partialURL(model, directory);
    {
        // No O_TRUNC, so an earlier partial file keeps its bytes; a new one is readable by its
        // owner only.
        const File created(::open(partial.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    }
    Sha256 hasher;
    std::int64_t received = hashFile(partial, hasher);
    const std::int64_t total = model.sizeBytes;
    if (progress) progress(received, total);

    // A second round happens only after a refused range. A partial file longer than the model
    // skips the loop, fails the digest check and is deleted there.
    for (bool restarted = false; received < total;) {
        const File output(::open(partial.c_str(), O_WRONLY | O_CLOEXEC));
        if (!output.isOpen()) throw ModelDownloadError::disk("cannot open " + partial.string());
        // A fresh descriptor starts at 0, where new bytes would overwrite those already held.
        if (::lseek(output.fd(), 0, SEEK_END) < 0) throw ModelDownloadError::disk(systemText(errno));

        HTTPRequest request;
        request.url = model.url;
        request.idleTimeout = idleTimeout;
        request.crossOriginRedirects = true;  // the model hub hands its files out from another host
        // Offsets count from 0, so with 100 bytes held (0 to 99) "bytes=100-" asks for the next
        // one on.
        if (received > 0) request.headers["Range"] = "bytes=" + std::to_string(received) + "-";
        PartialFileWriter writer(output.fd(), hasher, received, total, progress);
        try {
            http_.stream(request, writer, cancel);
        } catch (const Cancelled&) {
            throw ModelDownloadError::cancelled();
        } catch (const RangeRefused&) {
            // The server's file is shorter than what we hold, so what we hold is not its start:
            // start over once rather than asking for the same range again and again.
            if (restarted) throw ModelDownloadError::http(416);
            restarted = true;
            if (::ftruncate(output.fd(), 0) != 0) throw ModelDownloadError::disk(systemText(errno));
            // With the count at 0 the next round sends no Range header, and its writer expects the
            // file from the first byte.
            hasher.reset();
            received = 0;
            continue;
        } catch (const Oversized&) {
            // Resuming would only ask for the same bytes again.
            fs::remove(partial, error);
            throw ModelDownloadError::oversized();
        }
        // Done before the length check, so that a transfer cut short also has its bytes on disk
        // for the resume, and before the rename, so that the final name never stands for unwritten
        // data.
        if (::fsync(output.fd()) != 0) throw ModelDownloadError::disk(systemText(errno));
        if (received < total) throw ModelDownloadError::incomplete();
        break;
    }

    // The digest covers resumed and new bytes alike. The catalogue's is lowercased first, so its
    // letter case does not matter.
    if (hasher.hexDigest() != Text::lowercase(model.sha256)) {
        fs::remove(partial, error);
        throw ModelDownloadError::checksum();
    }
    // Both names are in one folder, so the rename is a single step and no half-copied file can
    // appear under the final name.
    fs::rename(partial, final, error);
    if (error) throw ModelDownloadError::disk(error.message());
    // The new name itself survives a crash only once the folder is written out.
    const File folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen()) ::fsync(folder.fd());
}

}  // namespace ondrika
