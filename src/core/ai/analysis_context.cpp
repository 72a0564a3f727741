#include "core/ai/analysis_context.h"

#include <algorithm>

#include "core/util/text.h"

namespace ondrika {

std::vector<Source> AnalysisContext::numberedSources(const std::string& rules, const std::vector<NewsItem>& headlines,
                                             const std::vector<Source>& pages,
                                             const std::map<std::string, std::string>& excerpts) {
    std::vector<Source> result;
    const auto nextID = [&result] { return static_cast<std::int64_t>(result.size()) + 1; };

    std::string trimmed = Text::trim(rules);
    if (!trimmed.empty()) {
        result.push_back(Source{.id = 1, .kind = Source::Kind::rules, .title = "Resolution rules",
                                .text = std::move(trimmed), .url = std::nullopt, .publishedAt = std::nullopt});
    }

    std::vector<const NewsItem*> newestFirst;
    for (const NewsItem& item : headlines) newestFirst.push_back(&item);
    // An undated headline counts as the earliest possible time.
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const NewsItem* a, const NewsItem* b) {
        return a->published.value_or(TimePoint::min()) > b->published.value_or(TimePoint::min());
    });
    for (const NewsItem* item : newestFirst) {
        std::string text = item->title;
        if (const auto excerpt = excerpts.find(item->link); excerpt != excerpts.end()) {
            text += "\n" + excerpt->second;
        }
        result.push_back(Source{.id = nextID(), .kind = Source::Kind::headline, .title = item->source.value_or("News"),
                                .text = std::move(text), .url = item->link, .publishedAt = item->published});
    }

    for (const Source& page : pages) {
        Source copy = page;
        copy.id = nextID();
        result.push_back(std::move(copy));
    }
    return result;
}

}  // namespace ondrika
