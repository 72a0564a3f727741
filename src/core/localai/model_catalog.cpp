/*
 * Builds catalogue entries from a constant table and picks one to suit the computer's memory. Rows
 * become full models through one conversion that puts the caller's hub address in front of the
 * row's path, afresh on every call, so nothing here is cached or shared. The recommendation names
 * its choice by id and uses the same lookup as outside callers. An id written there must therefore
 * exist in the table, or the result is silently none.
 */
#include "core/localai/model_catalog.h"

#include <unistd.h>

namespace ondrika::ModelCatalog {
namespace {

// A catalogue row with its path on the hub.
struct Row {
    const char* id;
    const char* displayName;
    const char* path;
    std::int64_t sizeBytes;
    const char* sha256;
    AITier tier;
    // Only carried into the model: recommended() has its own thresholds, so changing one leaves
    // the other as it was. The row "gemma-4-e4b" says 12 here but is recommended from 16.
    std::int64_t minRAMGB;
    std::int64_t contextTokens;
};

// The published files' sizes and SHA-256 digests.
constexpr Row kRows[] = {
    {"qwen3.5-4b", "Qwen 3.5 4B", "/ggml-org/Qwen3.5-4B-GGUF/resolve/main/Qwen3.5-4B-Q4_K_M.gguf", 3032091584,
     "217002fa8008ef4fc6d548353a3aebef055a96e6ff8e0e2c0953ef8254a89c14", AITier::basic, 8, 8192},
    {"gemma-4-e4b", "Gemma 4 E4B", "/ggml-org/gemma-4-E4B-it-GGUF/resolve/main/gemma-4-E4B-it-Q4_0.gguf", 4590807392,
     "a555b900214b477d8880e7832e0b8925e139b0159640036b09fe472b6f2097f2", AITier::standard, 12, 8192},
    {"gemma-4-12b", "Gemma 4 12B", "/ggml-org/gemma-4-12B-it-GGUF/resolve/main/gemma-4-12B-it-Q4_0.gguf", 7219673216,
     "3712b9bd32cae83a22f67ee7a4466d8d7a4f21646ac8a07d19bf9418e8767a70", AITier::standard, 16, 8192},
    {"gemma-4-26b-a4b", "Gemma 4 26B (fast MoE)",
     "/ggml-org/gemma-4-26B-A4B-it-GGUF/resolve/main/gemma-4-26B-A4B-it-Q4_0.gguf", 14618145824,
     "d208665ab1cd3a69f7a9a4bc59430e8448c8093d9b06334f566ac59d6d504a03", AITier::standard, 32, 16384},
    {"qwen3.6-35b-a3b", "Qwen 3.6 35B (fast MoE)",
     "/ggml-org/Qwen3.6-35B-A3B-GGUF/resolve/main/Qwen3.6-35B-A3B-Q4_K_M.gguf", 20542732576,
     "f4ffe03c9139e6a905a5d346f77d9fabdd179367c3280dfd005d1e75ca5ed8c8", AITier::standard, 48, 16384},
};

LocalModel modelOf(const Row& row, const Endpoints& endpoints) {
    // The values are matched by position, so their order must follow the fields of LocalModel.
    return LocalModel{row.id,     row.displayName, endpoints.modelHub + row.path,
                      row.sizeBytes, row.sha256,   row.tier,
                      row.minRAMGB,  row.contextTokens, "Apache-2.0"};
}

}  // namespace

Hardware Hardware::withMemory(std::uint64_t physicalBytes) {
    // The shift drops any part of a GiB: one byte less than 16 GiB gives 15, which recommended()
    // places in the 8 to 15 band.
    return Hardware{static_cast<std::int64_t>(physicalBytes >> 30), false, std::nullopt};
}

Hardware Hardware::current() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // Memory the system cannot tell counts as 0, for which recommended() gives no model.
    if (pages <= 0 || pageSize <= 0) return withMemory(0);
    // Both factors are widened before multiplying, so the product is 64 bits wide even where long
    // is 32: 4194304 pages of 4096 bytes give 16 GiB.
    return withMemory(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
}

std::vector<LocalModel> all(const Endpoints& endpoints) {
    std::vector<LocalModel> models;
    for (const Row& row : kRows) models.push_back(modelOf(row, endpoints));
    return models;
}

std::optional<LocalModel> model(std::string_view id, const Endpoints& endpoints) {
    for (const Row& row : kRows) {
        if (id == row.id) return modelOf(row, endpoints);
    }
    return std::nullopt;
}

std::optional<LocalModel> recommended(const Hardware& hardware, const Endpoints& endpoints) {
    const std::int64_t ram = hardware.ramGB;
    if (ram >= 32) return model("gemma-4-26b-a4b", endpoints);
    if (ram >= 16) {
        // Unknown graphics memory counts as weak, so 24 GiB with nothing known of the card gives
        // "gemma-4-e4b".
        const bool strongGraphics = hardware.appleSilicon || (hardware.vramGB && *hardware.vramGB >= 8);
        return model(strongGraphics ? "gemma-4-12b" : "gemma-4-e4b", endpoints);
    }
    if (ram >= 8) return model("qwen3.5-4b", endpoints);
    return std::nullopt;
}

}  // namespace ondrika::ModelCatalog
