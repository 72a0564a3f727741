#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

// One numbered piece of evidence the AI cites by its id.
struct Source {
    enum class Kind { rules, headline, page };
    static constexpr Kind allKinds[] = {Kind::rules, Kind::headline, Kind::page};

    std::int64_t id = 0;  // the number the AI cites; the item's identity in lists
    Kind kind = Kind::rules;
    std::string title;  // "Resolution rules", the outlet (or "News"), or a page's own title
    std::string text;
    std::optional<std::string> url;
    std::optional<TimePoint> publishedAt;
    friend bool operator==(const Source&, const Source&) = default;
};

// "rules", "headline", "page".
const char* rawValue(Source::Kind kind);

// Stored form: "id", "kind", "title" and "text" are required; "url" and "publishedAt" are left
// out when absent. A kind word outside the three fails.
Json toJson(const Source& source);
Source sourceFromJson(JsonView json);  // throws DecodeError naming the key

}  // namespace ondrika
