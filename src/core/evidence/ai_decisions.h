#pragma once

#include <optional>
#include <string>

#include "core/evidence/ai_tier.h"
#include "core/util/json.h"

namespace ondrika {

// A probability triple in the option order of its question; only an intermediate form.
struct Tri {
    double a = 0;
    double b = 0;
    double c = 0;
    Tri() = default;
    // Normalises: each value divided by the larger of a + b + c and 1e-9.
    Tri(double a, double b, double c);
    friend bool operator==(const Tri&, const Tri&) = default;
};

Json toJson(const Tri& tri);
Tri triFromJson(JsonView json);  // all three keys required; stored values are taken as they are

// The folded answers of one run of the three typed questions.
struct AIDecisions {
    // Does the evidence make the first outcome more likely than its price, about the same, less?
    struct News {
        double more = 0, same = 0, less = 0;
        friend bool operator==(const News&, const News&) = default;
    };
    // Do the rules themselves risk a surprising resolution: unlikely, possible, likely?
    struct Rules {
        double none = 0, minor = 0, serious = 0;
        friend bool operator==(const Rules&, const Rules&) = default;
    };
    // Do the sources cover the exact question well, partly, not at all?
    struct Relevance {
        double direct = 0, partial = 0, off = 0;
        friend bool operator==(const Relevance&, const Relevance&) = default;
    };

    std::optional<News> news;
    std::optional<Rules> rules;
    std::optional<Relevance> relevance;
    std::string engine;  // name of the decision back-end that answered
    AITier tier = AITier::basic;
    friend bool operator==(const AIDecisions&, const AIDecisions&) = default;
};

// Stored form: a triple is written only when present and may be missing or null when read; a
// present triple needs all three numbers. "engine" and "tier" are always written and required.
Json toJson(const AIDecisions& decisions);
AIDecisions decisionsFromJson(JsonView json);  // throws DecodeError naming the key

}  // namespace ondrika
