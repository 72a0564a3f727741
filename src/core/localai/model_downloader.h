#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/ai/local_model.h"
#include "core/networking/http_client.h"
#include "core/util/cancel.h"
#include "core/util/error.h"

namespace ondrika {

class Sha256;

// Why a model download stopped. what() is the user's sentence.
class ModelDownloadError : public Error {
public:
    enum class Kind { http, disk, checksum, cancelled, incomplete, oversized };

    // "Download failed (HTTP <status>). It will resume from where it stopped."
    static ModelDownloadError http(int status);
    // "Couldn't save the model: " followed by the system's reason.
    static ModelDownloadError disk(const std::string& message);
    // "The downloaded file was damaged. Ondrika deleted it; please try again."
    static ModelDownloadError checksum();
    // "Download paused."
    static ModelDownloadError cancelled();
    // "The download stopped before the whole file arrived. It will resume from where it stopped."
    static ModelDownloadError incomplete();
    // "The download was larger than the model should be. Ondrika deleted it; please try again."
    static ModelDownloadError oversized();

    Kind kind() const { return kind_; }
    int status() const { return status_; }  // http only

private:
    ModelDownloadError(Kind kind, int status, const std::string& sentence);
    Kind kind_;
    int status_;
};

// Fetches one catalogue model file into the models folder. The bytes go to "<file name>.part" as
// they arrive, so a download paused, failed or cut short by a restart resumes from what is on disk
// with a range request. The SHA-256 digest is computed over the bytes on disk and then as the rest
// arrives; the file gets its final name only when the digest matches the catalogue's.
class ModelDownloader {
public:
    // Called with the bytes in the partial file and the model's size: once before the transfer (on
    // the caller's thread), then after every 16 MiB and when the last byte has arrived (on the
    // transfer thread, so it must be quick).
    using Progress = std::function<void(std::int64_t received, std::int64_t total)>;

    static constexpr Seconds idleTimeout{60};             // no bytes for this long ends the transfer
    static constexpr std::size_t readChunk = 8 << 20;     // bytes per read when hashing the partial file
    static constexpr std::int64_t reportEvery = 16 << 20;  // bytes between progress reports

    ModelDownloader();
    explicit ModelDownloader(HTTPClient http);

    // Downloads, verifies and moves the model's file into `directory`; returns at once when the
    // final file is already there. A partial file longer than the model, or one that is complete,
    // goes straight to verification. Throws ModelDownloadError (cancellation is `cancelled`; a
    // transfer the server ends early is `incomplete` and keeps the partial file), or the
    // transport's errors. A server that sends more than the model's size is stopped at once
    // (`oversized`); that and a digest mismatch are what delete the partial file.
    //  - A 206 must start where the partial file ends; a 200 to a range request starts the file
    //    over; a 416 (the range lies past the server's file) starts it over once, from zero.
    void download(const LocalModel& model, const std::filesystem::path& directory, const Progress& progress = {},
                  const CancelToken& cancel = {}) const;

    static std::filesystem::path finalURL(const LocalModel& model, const std::filesystem::path& directory);
    static std::filesystem::path partialURL(const LocalModel& model, const std::filesystem::path& directory);

    // Feeds the whole file to `hasher` in readChunk reads; returns the bytes read, 0 when the file
    // cannot be opened. Throws ModelDownloadError::disk when a read fails.
    static std::int64_t hashFile(const std::filesystem::path& file, Sha256& hasher);

private:
    HTTPClient http_;
};

}  // namespace ondrika
