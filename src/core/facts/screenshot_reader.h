#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/cancel.h"
#include "core/util/error.h"

namespace ondrika {

// A screenshot that cannot be used. The code goes with the sentence wherever the failure is shown
// (domain "Ondrika"): 1 for an image that cannot be read, 2 for a screenshot whose market cannot
// be found among the loaded ones.
class ScreenshotError : public Error {
public:
    enum class Code : int { unreadableImage = 1, marketNotFound = 2 };
    static constexpr const char* domain = "Ondrika";

    ScreenshotError(Code code, const std::string& description) : Error(description), code_(code) {}
    // "Could not read image", code 1.
    static ScreenshotError unreadableImage() { return {Code::unreadableImage, "Could not read image"}; }

    Code code() const { return code_; }

private:
    Code code_;
};

// An image already decoded in memory (a pasted picture): rows of pixels from the top, each pixel
// its bytes in the format's order. The pixels are borrowed for the call only.
struct DecodedImage {
    enum class Format { gray8, rgb24, rgba32 };  // 1, 3 or 4 bytes a pixel (R, G, B[, A])

    int width = 0;
    int height = 0;
    Format format = Format::rgba32;
    std::size_t bytesPerLine = 0;  // 0 for rows packed without padding
    std::span<const std::uint8_t> pixels;
};

// Reading the text of a screenshot on this computer (tesseract's LSTM engine, English), and the
// prices written in it.
namespace ScreenshotReader {

// The text of the image file, one recognised line per line, in the recognizer's order, joined by
// line feeds (no trailing one); the empty string for an image without text. A file that is
// missing or is not an image throws ScreenshotError::unreadableImage. Recognition that cannot
// run throws Error; a cancelled call throws Cancelled.
std::string recognizeText(const std::filesystem::path& file, const CancelToken& cancel = {});

// The same for an image in memory. An image with no pixels, or fewer bytes than its size needs,
// throws ScreenshotError::unreadableImage.
std::string recognizeText(const DecodedImage& image, const CancelToken& cancel = {});

// The prices written in the text as probabilities, in order of appearance, duplicates kept:
// "62¢", "62%", "62.5¢", "4 ¢" (cents or percent) and "$0.62", "$.625" (dollars).
std::vector<double> visiblePrices(std::string_view text);

}  // namespace ScreenshotReader

}  // namespace ondrika
