#pragma once

#include <cstdint>
#include <string>

#include "core/evidence/ai_tier.h"
#include "core/util/json.h"

namespace ondrika {

// One downloadable model of the built-in AI's catalogue; its id is its identity.
struct LocalModel {
    std::string id;
    std::string displayName;
    std::string url;          // https download address of the model file
    std::int64_t sizeBytes = 0;
    std::string sha256;       // 64 hex digits
    AITier tier = AITier::basic;
    std::int64_t minRAMGB = 0;
    std::int64_t contextTokens = 0;
    std::string license;
    friend bool operator==(const LocalModel&, const LocalModel&) = default;

    // The model file's name in the models folder: the last path component of `url`, or `id`
    // followed by ".gguf" when the address does not parse or its last component cannot be a file
    // name of its own (empty, "." or "..", or holding a "/" once decoded).
    std::string fileName() const;
    // Decimal gigabytes (sizeBytes / 1e9).
    double sizeGB() const { return static_cast<double>(sizeBytes) / 1e9; }
    // The name the interface shows: "Ondrika AI · Light", "· Standard", "· Strong", "· Pro" for the
    // catalogue's first four ids, "· Max" for any other.
    std::string friendlyName() const;
};

// All nine keys, the tier as its word; every key is required when read, the tier one of the three
// words.
Json toJson(const LocalModel& model);
LocalModel localModelFromJson(JsonView json);  // throws DecodeError naming the key

}  // namespace ondrika
