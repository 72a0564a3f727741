// The download meter: the share done, the time left from the last ten seconds of byte counts,
// and the meter on screen, which records only the changes after its first value.
#include <gtest/gtest.h>

#include <QtQuick/QQuickItem>

#include "app/presenters/shared/download_meter.h"
#include "app/support/loaded_screen.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;

// A fixed origin for the sample times, so the results do not depend on when the test runs.
const TimePoint start = testing::at("2026-12-15T10:00:00Z");

// The cast brings fractional seconds, such as the 2.1 and 10.5 used below, to the time point's own
// unit.
TimePoint after(double seconds) {
    return start + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
}

TEST(DownloadMeter, theShareDoneIsTruncatedAndNeverDividesByZero) {
    struct Case {
        const char* name;
        std::int64_t received;
        std::int64_t total;
        std::int64_t percent;
        double fraction;
    };
    // 1,234 of 8,000 million is 0.15425, cut to 15. In floating point 0.29 * 100 falls just below
    // 29, so cutting that product would show 28. Cutting also keeps an unfinished download at 99.
    // A total of 0 is divided as if it were 1, so 3 bytes give 300 %: nothing caps the result at
    // 100.
    const Case cases[] = {
        {"the model at 15 %", 1'234'000'000, 8'000'000'000, 15, 0.15425},
        {"29 of 100 is 29, not 28.999", 29, 100, 29, 0.29},
        {"just under done", 7'999'999'999, 8'000'000'000, 99, 0.999999999875},
        {"done", 8'000'000'000, 8'000'000'000, 100, 1},
        {"nothing yet", 0, 8'000'000'000, 0, 0},
        {"a total of 0", 3, 0, 300, 3},
        {"a total of 1", 1, 1, 100, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DownloadMeter::percent(c.received, c.total), c.percent);
        EXPECT_DOUBLE_EQ(DownloadMeter::fraction(c.received, c.total), c.fraction);
    }
}

TEST(DownloadMeter, theTimeLeftComesFromTheFirstAndLastSampleOfTheLastTenSeconds) {
    struct Sample {
        double at;
        std::int64_t bytes;
    };
    struct Case {
        const char* name;
        std::vector<Sample> samples;
        std::int64_t left;  // bytes still to come
        std::optional<std::string> text;
    };
    // Most cases run at 30 MB in 3 s, or 10 MB/s. Minutes are rounded up, so 61 s gives 2; 5,340 s
    // is 89 min exactly, and one second more would round to 90, where the text turns to hours
    // (1.48, shown as 1.5). The samples must lie more than 2 s apart and show a gain. In the last
    // case the middle sample would suggest 0.5 MB/s and 20 min, but first to last still gives 60
    // s.
    const Case cases[] = {
        {"no samples", {}, 600'000'000, std::nullopt},
        {"one sample", {{0, 0}}, 600'000'000, std::nullopt},
        {"60 s left at 10 MB/s", {{0, 0}, {3, 30'000'000}}, 600'000'000, "about 1 min left"},
        {"59 s left", {{0, 0}, {3, 30'000'000}}, 590'000'000, "under a minute left"},
        {"5,340 s left", {{0, 0}, {3, 30'000'000}}, 53'400'000'000, "about 89 min left"},
        {"5,341 s left", {{0, 0}, {3, 30'000'000}}, 53'410'000'000, "about 1.5 h left"},
        {"61 s rounds up to 2 min", {{0, 0}, {3, 30'000'000}}, 610'000'000, "about 2 min left"},
        {"2.0 s apart", {{0, 0}, {2.0, 20'000'000}}, 600'000'000, std::nullopt},
        {"2.1 s apart", {{0, 0}, {2.1, 21'000'000}}, 600'000'000, "about 1 min left"},
        {"equal byte counts", {{0, 5'000}, {9, 5'000}}, 600'000'000, std::nullopt},
        {"fewer bytes than before", {{0, 5'000}, {9, 4'000}}, 600'000'000, std::nullopt},
        {"more received than the total", {{0, 0}, {3, 30'000'000}}, -5'000, "under a minute left"},
        {"the middle samples do not count", {{0, 0}, {1, 29'000'000}, {3, 30'000'000}}, 600'000'000,
         "about 1 min left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadMeter meter;
        for (const auto& sample : c.samples) meter.record(after(sample.at), sample.bytes);
        // The newest sample is also the count received, so the total is built to leave exactly
        // c.left bytes; a negative value puts the total below what has arrived.
        const std::int64_t received = c.samples.empty() ? 0 : c.samples.back().bytes;
        EXPECT_EQ(meter.timeLeft(received, received + c.left), c.text);
    }
}

TEST(DownloadMeter, samplesOlderThanTenSecondsAreDroppedAndAStallForgetsTheSpeed) {
    DownloadMeter meter;
    meter.record(after(0), 0);
    meter.record(after(10), 100'000'000);
    EXPECT_EQ(meter.samples().size(), 2u) << "exactly ten seconds old is kept";
    // The window now begins at 0.5 s, so the sample at 0 goes and the one at 10 becomes the first.
    meter.record(after(10.5), 105'000'000);
    ASSERT_EQ(meter.samples().size(), 2u);
    EXPECT_EQ(meter.samples().front().bytes, 100'000'000);
    // A stall of more than ten seconds leaves only the newest sample: no estimate until progress
    // resumes for more than 2 s.
    meter.record(after(30), 106'000'000);
    EXPECT_EQ(meter.samples().size(), 1u);
    EXPECT_EQ(meter.timeLeft(106'000'000, 200'000'000), std::nullopt);
    meter.record(after(32.5), 131'000'000);
    // 25 MB in the 2.5 s since the stall is 10 MB/s, so the 69 MB left take about 7 s.
    EXPECT_EQ(meter.timeLeft(131'000'000, 200'000'000), "under a minute left");
}

TEST(DownloadMeter, theCaptionJoinsTheSizesTheTimeLeftAndTheReminder) {
    // Sizes are in units of a thousand million bytes with one decimal. Without an estimate its
    // separator goes too, leaving no empty part between the dots.
    EXPECT_EQ(DownloadMeter::caption(1'234'000'000, 8'000'000'000, std::nullopt),
              "1.2 GB of 8.0 GB \u00B7 keeps going if you close this window");
    EXPECT_EQ(DownloadMeter::caption(1'234'000'000, 8'000'000'000, "about 12 min left"),
              "1.2 GB of 8.0 GB \u00B7 about 12 min left \u00B7 keeps going if you close this window");
    EXPECT_EQ(DownloadMeter::caption(0, 0, std::nullopt), "0.0 GB of 0.0 GB \u00B7 keeps going if you close this window");
}

// The meter on screen reads the screen's stepped clock.
TEST(DownloadMeter, showsThePercentTheFillAndTheCaptionAndRecordsOnlyLaterValues) {
    // The byte counts are passed as doubles because a QML int has 32 bits, too few for
    // 8,000,000,000.
    testing::LoadedScreen screen(QByteArray("DownloadMeter { width: 600; title: \"Downloading Qwen3 8B\" }"), {640, 120},
                                 {{"received", 1'234'000'000.0}, {"total", 8'000'000'000.0}});
    screen.settle();
    const auto& bar = screen.find("bar");
    EXPECT_DOUBLE_EQ(bar.property("p").toDouble(), 0.15425);
    EXPECT_DOUBLE_EQ(screen.find("fill").width(), 600 * 0.15425);
    EXPECT_EQ(screen.find("percent").property("value").toInt(), 15);
    EXPECT_EQ(screen.find("caption").property("text").toString(),
              QString::fromUtf8("1.2 GB of 8.0 GB \u00B7 keeps going if you close this window"));
    // 20 MB/s between the two later values (334 s left); with the first value counted it would
    // be 15 MB/s (445 s left).
    screen.step(3s);
    // This change is the first sample recorded; the value the meter was created with is left out.
    screen.root().setProperty("received", 1'264'000'000.0);
    EXPECT_EQ(screen.find("caption").property("text").toString(),
              QString::fromUtf8("1.3 GB of 8.0 GB \u00B7 keeps going if you close this window"))
        << "one sample makes no estimate";
    screen.step(3s);
    screen.root().setProperty("received", 1'324'000'000.0);
    // 60 MB in 3 s leaves 6,676 MB at 20 MB/s, about 334 s, which rounds up to 6 min. Counting the
    // first value would give 445 s and "about 8 min left", so the text tells the two apart.
    EXPECT_EQ(screen.find("caption").property("text").toString(),
              QString::fromUtf8("1.3 GB of 8.0 GB \u00B7 about 6 min left \u00B7 keeps going if you close this window"));
}

}  // namespace
}  // namespace ondrika
