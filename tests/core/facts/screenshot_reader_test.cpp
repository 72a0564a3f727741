/*
 * Checks the reading of text from screenshots, given as files or as pixels in memory, and the
 * search for prices in such text. Fixture images go through recognition and then through
 * ScreenshotMarket, so the card test covers the whole path from picture to market. Unreadable
 * input of either sort must end in the same ScreenshotError, while an image without text gives an
 * empty string. For the tests in memory, decode rebuilds a fixture's pixels in several layouts,
 * and the text read from the file serves as the reference.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <leptonica/allheaders.h>

#include "core/facts/screenshot_market.h"
#include "core/facts/screenshot_reader.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using testing::TempDir;
using testing::writeFile;

std::filesystem::path screenshot(const std::string& name) {
    return std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "screenshots" / name;
}

// The code of the ScreenshotError that `read` throws; 0 when it throws none.
template <class Read>
int screenshotErrorCode(Read read) {
    try {
        read();
    } catch (const ScreenshotError& error) {
        // A wrong message fails the test without ending it, so the code is still returned and
        // compared. Exceptions of other types are not caught here and fail the calling test.
        EXPECT_STREQ(error.what(), "Could not read image");
        return static_cast<int>(error.code());
    }
    return 0;
}

TEST(ScreenshotReader, ReadsMarketCards) {
    struct Case {
        const char* file;
        const char* question;
        const char* venue;
        double yes;
    };
    const Case cases[] = {
        {"market_card.png", "Will the Fed cut rates in March?", "Polymarket", 0.62},
        {"small_card.png", "Will it snow in Denver on Friday?", "Kalshi", 0.45},  // text 13 pixels high
    };
    for (const auto& c : cases) {
        const std::string text = ScreenshotReader::recognizeText(screenshot(c.file));
        // The trace carries the recognized text, so that a failure shows whether the reading or
        // the later parsing went wrong.
        SCOPED_TRACE(std::string(c.file) + ":\n" + text);
        EXPECT_FALSE(text.ends_with('\n'));
        EXPECT_EQ(ScreenshotMarket::question(text), c.question);

        const auto found = ScreenshotMarket::build(text);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->venueName, c.venue);
        ASSERT_EQ(found->market.outcomes.size(), 2u);
        EXPECT_NEAR(found->market.outcomes[0].price, c.yes, 1e-9);
        EXPECT_NEAR(found->market.outcomes[1].price, 1 - c.yes, 1e-9);
    }
}

TEST(ScreenshotReader, AnImageWithoutTextGivesNoText) {
    EXPECT_EQ(ScreenshotReader::recognizeText(screenshot("blank.png")), "");
}

TEST(ScreenshotReader, FilesThatAreNoImage) {
    const TempDir folder;
    writeFile(folder / "empty.png", "");
    // Only the eight bytes of the PNG signature: the file starts like an image but holds nothing
    // to decode.
    writeFile(folder / "truncated.png", std::string("\x89PNG\r\n\x1a\n", 8));
    const std::filesystem::path files[] = {
        screenshot("not_an_image.png"), folder / "missing.png", folder / "empty.png", folder / "truncated.png",
        folder.path(),
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(screenshotErrorCode([&] { ScreenshotReader::recognizeText(file); }), 1);
    }
}

// The fixture's pixels, laid out in `format` with `padding` spare bytes after each row.
struct Pixels {
    // Kept beside the image built from them, so that the buffer lives as long as the image in the
    // same Pixels.
    std::vector<std::uint8_t> bytes;
    DecodedImage image;
};

Pixels decode(const std::filesystem::path& file, DecodedImage::Format format, std::size_t padding) {
    Pix* read = pixRead(file.c_str());
    // pixGetRGBPixel works on 32-bit images only, whatever depth the fixture has. The conversion
    // yields a second Pix, so both have to be destroyed.
    Pix* color = pixConvertTo32(read);
    pixDestroy(&read);
    const int width = static_cast<int>(pixGetWidth(color));
    const int height = static_cast<int>(pixGetHeight(color));
    const std::size_t channels = format == DecodedImage::Format::gray8 ? 1 : format == DecodedImage::Format::rgb24 ? 3 : 4;
    // Bytes from the start of one row to the next: a row of 10 RGBA pixels with 16 spare bytes
    // takes 10 * 4 + 16 = 56.
    const std::size_t line = static_cast<std::size_t>(width) * channels + padding;
    Pixels result;
    // The loop overwrites pixel bytes only, so the padding keeps this filler. A reader that took
    // padding for pixels would see stray grey dots instead of the card's own content.
    result.bytes.assign(line * static_cast<std::size_t>(height), 0xAB);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            l_int32 r = 0, g = 0, b = 0;
            pixGetRGBPixel(color, x, y, &r, &g, &b);
            std::uint8_t* at = &result.bytes[static_cast<std::size_t>(y) * line + static_cast<std::size_t>(x) * channels];
            // Opaque alpha comes last, so copying the first three bytes gives RGB and copying four
            // gives RGBA.
            const std::uint8_t rgba[] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                         static_cast<std::uint8_t>(b), 255};
            if (channels == 1) {
                at[0] = static_cast<std::uint8_t>((r + g + b) / 3);
            } else {
                std::copy(rgba, rgba + channels, at);
            }
        }
    }
    pixDestroy(&color);
    // A row length of 0 stands for rows without padding, so the unpadded cases test that shorthand
    // and the padded ones an explicit length.
    result.image = {width, height, format, padding == 0 ? 0 : line, result.bytes};
    return result;
}

TEST(ScreenshotReader, ImagesInMemoryReadLikeTheirFiles) {
    const std::string fromFile = ScreenshotReader::recognizeText(screenshot("market_card.png"));
    struct Case {
        const char* name;
        DecodedImage::Format format;
        std::size_t padding;
    };
    const Case cases[] = {
        {"grey", DecodedImage::Format::gray8, 0},
        {"grey rows with padding", DecodedImage::Format::gray8, 7},
        {"RGB", DecodedImage::Format::rgb24, 0},
        {"RGBA rows with padding", DecodedImage::Format::rgba32, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixels pixels = decode(screenshot("market_card.png"), c.format, c.padding);
        EXPECT_EQ(ScreenshotReader::recognizeText(pixels.image), fromFile);
    }
}

TEST(ScreenshotReader, ImagesInMemoryThatCannotBeRead) {
    const std::vector<std::uint8_t> bytes(10 * 10 * 4, 255);
    const std::span<const std::uint8_t> all(bytes);
    struct Case {
        const char* name;
        DecodedImage image;
    };
    // Each case breaks one rule: both sides positive, rows at least as long as their pixels, and
    // enough bytes. Ten RGBA pixels need 40 bytes, so a row length of 39 is refused. Ten grey rows
    // of 12 bytes need 9 * 12 + 10 = 118 bytes, and the last case has 117.
    const Case cases[] = {
        {"no width", {0, 10, DecodedImage::Format::rgba32, 0, all}},
        {"negative height", {10, -1, DecodedImage::Format::rgba32, 0, all}},
        {"no pixels", {10, 10, DecodedImage::Format::rgba32, 0, {}}},
        {"one byte short", {10, 10, DecodedImage::Format::rgba32, 0, all.first(all.size() - 1)}},
        {"rows shorter than their pixels", {10, 10, DecodedImage::Format::rgba32, 39, all}},
        {"padding past the end", {10, 10, DecodedImage::Format::gray8, 12, all.first(12 * 9 + 9)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(screenshotErrorCode([&] { ScreenshotReader::recognizeText(c.image); }), 1);
    }
    // The last row needs no padding after it.
    const DecodedImage exact{10, 10, DecodedImage::Format::gray8, 12, all.first(12 * 9 + 10)};
    EXPECT_EQ(ScreenshotReader::recognizeText(exact), "");
}

TEST(ScreenshotReader, CancelledBeforeReading) {
    CancelToken cancel;
    cancel.cancel();
    // The file is a readable card, so the exception can only come from the token, which was
    // cancelled before the call.
    EXPECT_THROW(ScreenshotReader::recognizeText(screenshot("market_card.png"), cancel), Cancelled);
}

TEST(ScreenshotReader, VisiblePrices) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<double> expected;
    };
    // A percent or cent price is at most two digits before the sign, with one optional decimal and
    // one optional space. So 100% is read from its last two digits as 0, which
    // ScreenshotMarket::build later drops. Repeated prices stay in reading order, since build
    // relies on the first two.
    const Case cases[] = {
        {"cents and percent", "Yes 62¢ No 62%", {0.62, 0.62}},
        {"one decimal", "62.5¢", {0.625}},
        {"a space before the sign", "4 ¢", {0.04}},
        {"two spaces are too many", "4  ¢", {}},
        {"dollars with and without the zero", "$0.62 $.62 $0.625", {0.62, 0.62, 0.625}},
        {"dollars of four digits keep three", "$0.6250", {0.625}},
        {"a whole dollar is no price", "$1.50", {}},
        {"100% gives its last two digits", "100%", {0.0}},
        {"order and duplicates kept", "Trump 45% · Harris 55% · Trump 45%", {0.45, 0.55, 0.45}},
        {"a bare number", "Volume 62", {}},
        {"digits of another script add nothing", "\u0666\u0662%", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto prices = ScreenshotReader::visiblePrices(c.text);
        // Ends the test on a different count, because the loop indexes both lists by the same i.
        ASSERT_EQ(prices.size(), c.expected.size());
        for (std::size_t i = 0; i < prices.size(); ++i) EXPECT_NEAR(prices[i], c.expected[i], 1e-12);
    }
}

}  // namespace
}  // namespace ondrika
