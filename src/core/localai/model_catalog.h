#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ai/local_model.h"
#include "core/models/endpoints.h"

// The built-in AI's five downloadable models, and the one that suits this computer. Download
// addresses start from the model hub's base address, so that a local server can stand in for it.
namespace ondrika::ModelCatalog {

// What the recommendation knows of the computer.
struct Hardware {
    std::int64_t ramGB = 0;       // installed memory in whole GiB
    bool appleSilicon = false;    // memory shared with the GPU
    std::optional<std::int64_t> vramGB;  // memory of a separate graphics card, when known
    friend bool operator==(const Hardware&, const Hardware&) = default;

    // This computer: its physical memory (whole GiB, rounded down), no unified memory, no
    // graphics memory known. Asked of the system each time.
    static Hardware current();
    // The same description from a memory size in bytes.
    static Hardware withMemory(std::uint64_t physicalBytes);
};

// The catalogue, in order of size; addresses under `endpoints.modelHub`.
std::vector<LocalModel> all(const Endpoints& endpoints = {});

// The model whose id is exactly `id` (case-sensitive), or none.
std::optional<LocalModel> model(std::string_view id, const Endpoints& endpoints = {});

// The model recommended for the hardware, by memory: below 8 GiB none; 8 to 15 "qwen3.5-4b";
// 16 to 31 "gemma-4-12b" with unified memory or a graphics card of 8 GB or more, else
// "gemma-4-e4b"; 32 and more "gemma-4-26b-a4b". The largest model is only ever chosen by name.
std::optional<LocalModel> recommended(const Hardware& hardware, const Endpoints& endpoints = {});

}  // namespace ondrika::ModelCatalog
