#include "core/facts/screenshot_reader.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <dlfcn.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include "core/util/regex.h"
#include "core/util/text.h"

namespace ondrika::ScreenshotReader {
namespace {

// Cents or percent with one or two digits and at most one decimal, or dollars below one.
constexpr const char* kPricePattern = R"((\d{1,2}(?:\.\d)?)\s?[¢%]|\$0?\.(\d{1,3}))";

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixHandle = std::unique_ptr<Pix, PixDeleter>;

// The recognizer's own chatter (resolution guesses, warnings) goes nowhere.
const std::vector<std::string> kQuietNames = {"debug_file"};
const std::vector<std::string> kQuietValues = {"/dev/null"};

// The recognizer runs its networks on OpenMP worker threads, which spin while they wait: on a
// computer whose cores are busy they turn a second's work into half a minute. One thread reads a
// screenshot in well under a second, so recognition runs on the calling thread alone. The runtime
// is looked up rather than linked: a recognizer built without OpenMP has none.
void runOnOneThread() {
    using SetLevels = void (*)(int);
    static const auto setMaxActiveLevels =
        reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (setMaxActiveLevels) setMaxActiveLevels(0);
}

bool cancelRequested(void* token, int /*words*/) { return static_cast<const CancelToken*>(token)->isCancelled(); }

// Screenshots at the screen's own scale carry text a dozen pixels high, which the recognizer reads
// far better at twice the size; larger images are read as they are.
constexpr l_int32 kEnlargeUpTo = 1600;

PixHandle enlargedIfSmall(Pix* pix) {
    if (pixGetWidth(pix) <= kEnlargeUpTo && pixGetHeight(pix) <= kEnlargeUpTo) {
        if (Pix* scaled = pixScale(pix, 2.0f, 2.0f)) return PixHandle(scaled);
    }
    return PixHandle(pixClone(pix));
}

// The text lines of the image, in the recognizer's order.
std::string recognize(Pix* pix, const CancelToken& cancel) {
    cancel.throwIfCancelled();
    tesseract::TessBaseAPI engine;
    if (engine.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &kQuietNames, &kQuietValues, false) != 0) {
        throw Error("Text recognition is unavailable: tesseract's English language data could not be loaded");
    }
    engine.SetPageSegMode(tesseract::PSM_AUTO);
    const PixHandle image = enlargedIfSmall(pix);
    engine.SetImage(image.get());
    runOnOneThread();

    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = const_cast<CancelToken*>(&cancel);
    const int status = engine.Recognize(&monitor);
    cancel.throwIfCancelled();
    if (status != 0) throw Error("Text recognition failed on this image");

    std::string text;
    const std::unique_ptr<tesseract::ResultIterator> lines(engine.GetIterator());
    if (!lines || lines->Empty(tesseract::RIL_TEXTLINE)) return text;
    do {
        const std::unique_ptr<char[]> raw(lines->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!raw) continue;
        const std::string line = Text::trim(raw.get());
        if (line.empty()) continue;
        if (!text.empty()) text += '\n';
        text += line;
    } while (lines->Next(tesseract::RIL_TEXTLINE));
    return text;
}

// The pixels as an image of the image library: grey stays grey, colour drops its alpha.
PixHandle pixOf(const DecodedImage& image, std::size_t pixelBytes, std::size_t lineBytes) {
    const bool grey = image.format == DecodedImage::Format::gray8;
    PixHandle pix(pixCreate(image.width, image.height, grey ? 8 : 32));
    if (!pix) return pix;
    l_uint32* const data = pixGetData(pix.get());
    const std::size_t words = static_cast<std::size_t>(pixGetWpl(pix.get()));
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        l_uint32* const line = data + y * words;
        const std::uint8_t* const row = image.pixels.data() + y * lineBytes;
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* const at = row + static_cast<std::size_t>(x) * pixelBytes;
            if (grey) {
                SET_DATA_BYTE(line, x, at[0]);
            } else {
                composeRGBPixel(at[0], at[1], at[2], line + x);
            }
        }
    }
    return pix;
}

int bytesPerPixel(DecodedImage::Format format) {
    switch (format) {
        case DecodedImage::Format::gray8: return 1;
        case DecodedImage::Format::rgb24: return 3;
        case DecodedImage::Format::rgba32: return 4;
    }
    return 4;
}

std::optional<double> number(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    double value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

std::string recognizeText(const std::filesystem::path& file, const CancelToken& cancel) {
    cancel.throwIfCancelled();
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) throw ScreenshotError::unreadableImage();
    // The image library's own messages about a file it cannot decode say nothing the error does not.
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });
    const PixHandle pix(pixRead(file.c_str()));
    if (!pix) throw ScreenshotError::unreadableImage();
    return recognize(pix.get(), cancel);
}

std::string recognizeText(const DecodedImage& image, const CancelToken& cancel) {
    const std::size_t pixelBytes = static_cast<std::size_t>(bytesPerPixel(image.format));
    if (image.width <= 0 || image.height <= 0) throw ScreenshotError::unreadableImage();
    const std::size_t width = static_cast<std::size_t>(image.width);
    const std::size_t height = static_cast<std::size_t>(image.height);
    const std::size_t rowBytes = width * pixelBytes;
    const std::size_t lineBytes = image.bytesPerLine == 0 ? rowBytes : image.bytesPerLine;
    // The last row needs only its own pixels, not the padding after it.
    if (lineBytes < rowBytes || image.pixels.size() < rowBytes ||
        (image.pixels.size() - rowBytes) / lineBytes < height - 1) {
        throw ScreenshotError::unreadableImage();
    }
    cancel.throwIfCancelled();
    const PixHandle pix = pixOf(image, pixelBytes, lineBytes);
    if (!pix) throw ScreenshotError::unreadableImage();
    return recognize(pix.get(), cancel);
}

std::vector<double> visiblePrices(std::string_view text) {
    static const std::unique_ptr<Regex> pattern = []() -> std::unique_ptr<Regex> {
        try {
            return std::make_unique<Regex>(kPricePattern);
        } catch (const RegexError&) {
            return nullptr;
        }
    }();
    std::vector<double> prices;
    if (!pattern) return prices;
    for (const RegexMatch& match : pattern->allWithinLimit(Text::validUTF8(text))) {
        if (const auto cents = match.group(1)) {
            if (const auto value = number(cents)) prices.push_back(*value / 100);
        } else if (const auto digits = match.group(2)) {
            if (const auto value = number("0." + *digits)) prices.push_back(*value);
        }
    }
    return prices;
}

}  // namespace ondrika::ScreenshotReader
