/*
 * Pins the model catalogue to literal values: its entries and their order, the addresses built
 * from a hub base, lookup by id, and the model recommended for a given machine. Expected results
 * sit in tables that loops walk, with a scoped trace naming the failing row. The tests share no
 * state and can run in any order. The last one also reads /proc/meminfo, so it needs Linux.
 */
#include "core/localai/model_catalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

namespace ondrika {
namespace {

TEST(ModelCatalog, FiveModelsInOrderOnTheHub) {
    struct Row {
        const char* id;
        const char* fileName;
        double sizeGB;  // to two decimals
        AITier tier;
        std::int64_t minRAMGB;
        std::int64_t contextTokens;
    };
    // Rows are matched to the catalogue by index, so reordering either side fails the test.
    const Row rows[] = {
        {"qwen3.5-4b", "Qwen3.5-4B-Q4_K_M.gguf", 3.03, AITier::basic, 8, 8192},
        {"gemma-4-e4b", "gemma-4-E4B-it-Q4_0.gguf", 4.59, AITier::standard, 12, 8192},
        {"gemma-4-12b", "gemma-4-12B-it-Q4_0.gguf", 7.22, AITier::standard, 16, 8192},
        {"gemma-4-26b-a4b", "gemma-4-26B-A4B-it-Q4_0.gguf", 14.62, AITier::standard, 32, 16384},
        {"qwen3.6-35b-a3b", "Qwen3.6-35B-A3B-Q4_K_M.gguf", 20.54, AITier::standard, 48, 16384},
    };
    const std::vector<LocalModel> models = ModelCatalog::all();
    // Must stop the test on a mismatch, since the loop indexes rows by the catalogue's length.
    ASSERT_EQ(models.size(), std::size(rows));
    for (std::size_t i = 0; i < models.size(); ++i) {
        const LocalModel& model = models[i];
        SCOPED_TRACE(model.id);
        EXPECT_EQ(model.id, rows[i].id);
        EXPECT_EQ(model.fileName(), rows[i].fileName);
        // Sizes are decimal gigabytes: 20542732576 bytes gives 20.54, where GiB would give 19.13.
        // Rounding to hundredths first makes the exact comparison with the literal hold.
        EXPECT_EQ(std::round(model.sizeGB() * 100) / 100, rows[i].sizeGB);
        EXPECT_EQ(model.tier, rows[i].tier);
        EXPECT_EQ(model.minRAMGB, rows[i].minRAMGB);
        EXPECT_EQ(model.contextTokens, rows[i].contextTokens);
        EXPECT_EQ(model.license, "Apache-2.0");
        EXPECT_TRUE(model.url.starts_with("https://huggingface.co/ggml-org/")) << model.url;
        EXPECT_TRUE(model.url.ends_with(std::string("/resolve/main/") + rows[i].fileName)) << model.url;
        EXPECT_EQ(model.sha256.size(), 64u);
        EXPECT_EQ(model.sha256.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    EXPECT_EQ(models[0].sha256, "217002fa8008ef4fc6d548353a3aebef055a96e6ff8e0e2c0953ef8254a89c14");
    EXPECT_EQ(models[4].sizeBytes, 20542732576);
}

TEST(ModelCatalog, AddressesFollowTheHubsBaseAddress) {
    Endpoints endpoints;
    // The base carries a port and a path, so this also shows that "/hub" survives in front of the
    // repository path.
    endpoints.modelHub = "http://127.0.0.1:8123/hub";
    for (const LocalModel& model : ModelCatalog::all(endpoints)) {
        EXPECT_TRUE(model.url.starts_with("http://127.0.0.1:8123/hub/ggml-org/")) << model.url;
    }
    EXPECT_EQ(ModelCatalog::model("gemma-4-12b", endpoints)->url,
              "http://127.0.0.1:8123/hub/ggml-org/gemma-4-12B-it-GGUF/resolve/main/gemma-4-12B-it-Q4_0.gguf");
}

TEST(ModelCatalog, LookupIsByTheExactId) {
    EXPECT_EQ(ModelCatalog::model("gemma-4-e4b")->displayName, "Gemma 4 E4B");
    EXPECT_EQ(ModelCatalog::model("qwen3.6-35b-a3b")->displayName, "Qwen 3.6 35B (fast MoE)");
    // Near misses: different case, a trailing space, an empty id, and an id the catalogue lacks.
    for (const char* id : {"Gemma-4-E4B", "gemma-4-e4b ", "", "llama3.1"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ModelCatalog::model(id), std::nullopt);
    }
}

ModelCatalog::Hardware hw(std::int64_t ramGB, bool unified, std::optional<std::int64_t> vramGB = std::nullopt) {
    return {ramGB, unified, vramGB};
}

TEST(ModelCatalog, RecommendationByMemoryAndGraphics) {
    using Hardware = ModelCatalog::Hardware;
    struct Case {
        Hardware hardware;
        const char* id;  // nullptr: none
    };
    // Rows sit on both sides of each switch. Below 8 GB nothing is recommended, even with a 24 GB
    // card. From 16 to 31 GB the 12B model needs unified memory or a card: with 24 GB of RAM, 8 GB
    // of video memory gets it, but 6 GB falls back to gemma-4-e4b. From 32 GB up the answer stays
    // gemma-4-26b-a4b, so the larger qwen3.6-35b-a3b is never expected here.
    const Case cases[] = {
        {hw(7, true), nullptr},
        {hw(8, true), "qwen3.5-4b"},
        {hw(15, true), "qwen3.5-4b"},
        {hw(16, true), "gemma-4-12b"},
        {hw(31, true), "gemma-4-12b"},
        {hw(32, true), "gemma-4-26b-a4b"},
        {hw(128, true), "gemma-4-26b-a4b"},
        {hw(0, false), nullptr},
        {hw(7, false, 24), nullptr},
        {hw(8, false), "qwen3.5-4b"},
        {hw(24, false), "gemma-4-e4b"},
        {hw(24, false, 8), "gemma-4-12b"},
        {hw(24, false, 6), "gemma-4-e4b"},
        {hw(16, false, 7), "gemma-4-e4b"},
        {hw(31, false, 48), "gemma-4-12b"},
        {hw(32, false), "gemma-4-26b-a4b"},
        {hw(512, false, 80), "gemma-4-26b-a4b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hardware.ramGB) + (c.hardware.appleSilicon ? " unified" : "") + " vram " +
                     (c.hardware.vramGB ? std::to_string(*c.hardware.vramGB) : "none"));
        const auto model = ModelCatalog::recommended(c.hardware);
        // A null id has to be handled first, because comparing a std::string with a null pointer
        // is undefined.
        if (!c.id) {
            EXPECT_EQ(model, std::nullopt);
        } else {
            ASSERT_TRUE(model.has_value());
            EXPECT_EQ(model->id, c.id);
        }
    }
}

TEST(ModelCatalog, MemoryIsCountedInWholeGiB) {
    using Hardware = ModelCatalog::Hardware;
    // 17179869184 is 16 * 2^30. One byte less rounds down to 15, which also changes the
    // recommendation below.
    EXPECT_EQ(Hardware::withMemory(17179869183), (Hardware{15, false, std::nullopt}));
    EXPECT_EQ(Hardware::withMemory(17179869184), (Hardware{16, false, std::nullopt}));
    EXPECT_EQ(ModelCatalog::recommended(Hardware::withMemory(17179869183))->id, "qwen3.5-4b");
    EXPECT_EQ(ModelCatalog::recommended(Hardware::withMemory(17179869184))->id, "gemma-4-e4b");

    // This computer: the memory the kernel reports, no unified memory, no graphics card known.
    std::ifstream meminfo("/proc/meminfo");
    std::string label;
    std::int64_t kilobytes = 0;
    meminfo >> label >> kilobytes;
    ASSERT_EQ(label, "MemTotal:");
    // The kernel counts in units of 1024 bytes, so shifting by 20 gives whole GiB, rounded down:
    // 16384000 becomes 15.
    EXPECT_EQ(Hardware::current(), (Hardware{kilobytes >> 20, false, std::nullopt}));
}

}  // namespace
}  // namespace ondrika
