#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

// One news headline. Search headlines usually end in " - " and the outlet's name; readers that
// need the bare headline cut that last segment themselves.
struct NewsItem {
    std::string title;                   // trimmed of surrounding white space
    std::string link;                    // the item's identity
    std::optional<std::string> source;   // the outlet's name
    std::optional<TimePoint> published;  // absent when the feed gave none or it did not parse

    // Two items with the same link are the same story, even when other fields differ.
    const std::string& id() const { return link; }
    friend bool operator==(const NewsItem&, const NewsItem&) = default;
};

// Headline search titles end in " - " and the outlet's name. The title is split at each " - " from
// the left; these give the pieces before the last separator joined again (the bare headline) and
// the last piece (the outlet's name). Both are the whole title when it holds no " - ".
std::string bareHeadline(std::string_view title);
std::string lastTitleSegment(std::string_view title);

// "title" and "link" are required; "source" and "published" may be missing or null and are left
// out when absent.
Json toJson(const NewsItem& item);
NewsItem newsItemFromJson(JsonView json);  // throws DecodeError naming the key

std::size_t hashValue(const NewsItem& item);

}  // namespace ondrika

template <>
struct std::hash<ondrika::NewsItem> {
    std::size_t operator()(const ondrika::NewsItem& item) const { return ondrika::hashValue(item); }
};
