/*
 * Checks the model status as a plain value, without an event loop or a network: the line of text
 * each case shows, the default value, the payload a case carries and when two statuses are equal.
 * The two larger tests are tables whose rows pair statuses with an expected result, so a new case
 * needs only a new row.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/state/model_status.h"

namespace ondrika {
namespace {

// The address is built from the id, so two models made with different ids differ in both fields,
// while the display name is the same for all.
LocalModel model(std::string id, std::int64_t sizeBytes) {
    LocalModel model;
    model.id = std::move(id);
    model.displayName = "Test model";
    model.url = "https://models.example.org/" + model.id + ".gguf";
    model.sizeBytes = sizeBytes;
    return model;
}

TEST(ModelStatus, eachCaseShowsItsOneLine) {
    // Four billion bytes make one percent 40,000,000 bytes. The size is also above 2,147,483,647,
    // so the calculation is tried with numbers that do not fit in 32 bits.
    const LocalModel light = model("light", 4'000'000'000);
    struct Case {
        const char* name;
        ModelStatus status;
        const char* text;
    };
    // The percentage is received bytes over size with the fraction cut off: 3,999,999,999 of
    // 4,000,000,000 is 99.99…, shown as 99. It is not capped, so 250 of 100 bytes shows 250. A
    // size of 0 counts as 1, which turns 1 received byte into 100% and 0 bytes into 0%.
    const Case cases[] = {
        {"not installed", ModelStatus::notInstalled(light), "AI not set up yet"},
        {"half way", ModelStatus::downloading(light, 2'000'000'000), "Setting up AI · 50%"},
        {"nothing received yet", ModelStatus::downloading(light, 0), "Setting up AI · 0%"},
        {"the whole number part, never rounded up", ModelStatus::downloading(light, 3'999'999'999),
         "Setting up AI · 99%"},
        {"all of it", ModelStatus::downloading(light, 4'000'000'000), "Setting up AI · 100%"},
        {"a model of size 0 divides by 1", ModelStatus::downloading(model("empty", 0), 1), "Setting up AI · 100%"},
        {"a model of size 0 with nothing received", ModelStatus::downloading(model("empty", 0), 0),
         "Setting up AI · 0%"},
        {"a file larger than its stated size", ModelStatus::downloading(model("small", 100), 250),
         "Setting up AI · 250%"},
        {"paused hides its message", ModelStatus::paused(light, "The download stopped: disk full"),
         "AI setup paused"},
        {"ready", ModelStatus::ready(light), "AI ready · private, on this computer"},
        {"engine missing", ModelStatus::engineMissing(light), "Built-in AI engine missing (dev build)"},
        {"checking", ModelStatus::checking(), "Checking…"},
        {"too small", ModelStatus::tooSmall(), "Engine only (this computer has under 8 GB memory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status.shortText(), c.text);
    }
}

TEST(ModelStatus, aNewStatusIsCheckingWithNoModel) {
    const ModelStatus status;
    EXPECT_EQ(status.kind(), ModelStatus::Kind::checking);
    EXPECT_FALSE(status.model());
    EXPECT_EQ(status, ModelStatus::checking());
}

TEST(ModelStatus, aPausedStatusKeepsItsFailureMessage) {
    const ModelStatus status = ModelStatus::paused(model("light", 10), "The download stopped: disk full");
    EXPECT_EQ(status.kind(), ModelStatus::Kind::paused);
    EXPECT_EQ(status.message(), "The download stopped: disk full");
    // Has to hold before the model is read on the next line, so a missing one ends the test here.
    ASSERT_TRUE(status.model());
    EXPECT_EQ(status.model()->id, "light");
}

TEST(ModelStatus, statusesAreEqualOnlyWhenCaseAndEveryPayloadFieldAgree) {
    // Both have the same size, so the row that compares their downloads can differ only through
    // the model itself.
    const LocalModel light = model("light", 100);
    const LocalModel strong = model("strong", 100);
    struct Case {
        const char* name;
        ModelStatus left;
        ModelStatus right;
        bool equal;
    };
    // Unequal rows keep as much as possible the same on both sides, so that each one points to the
    // single part the comparison would have missed.
    const Case cases[] = {
        {"the same download", ModelStatus::downloading(light, 40), ModelStatus::downloading(light, 40), true},
        {"one model, other byte counts", ModelStatus::downloading(light, 40), ModelStatus::downloading(light, 41),
         false},
        {"other models, same count", ModelStatus::downloading(light, 40), ModelStatus::downloading(strong, 40),
         false},
        {"other failure messages", ModelStatus::paused(light, "a"), ModelStatus::paused(light, "b"), false},
        {"same model, other cases", ModelStatus::ready(light), ModelStatus::engineMissing(light), false},
        {"nothing downloaded is not the same as not installed", ModelStatus::downloading(light, 0),
         ModelStatus::notInstalled(light), false},
        {"two cases without payload", ModelStatus::tooSmall(), ModelStatus::tooSmall(), true},
        {"checking is not too small", ModelStatus::checking(), ModelStatus::tooSmall(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
    }
}

}  // namespace
}  // namespace ondrika
