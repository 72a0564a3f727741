#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/endpoints.h"
#include "core/networking/http_client.h"
#include "core/news/article_pacer.h"
#include "core/news/news_item.h"
#include "core/util/cancel.h"
#include "core/util/json.h"

namespace ondrika {

// Short excerpts of the articles behind headlines. It searches the article search service for a
// market question's key terms, matches the articles found to the headlines by their title words,
// reads the matched pages from their publishers and keeps the paragraphs that mention the
// question's words. Make one per analysis; all of them share the process's pacer.
//
// Pages come from addresses found outside, so they are read on connections of their own with no
// cookies, only over http(s), only from public internet addresses (checked on every redirect),
// under an 8 s idle and a 40 s whole-transfer limit, and never past 3,000,000 bytes.
// The article reader's time and size limits; tests shorten them.
struct ArticleReaderLimits {
    Seconds pageTimeout{8};                // idle time of a page request
    Seconds searchTimeout{30};             // idle time of the search request
    Seconds transferTimeout{40};           // any whole transfer
    std::size_t maxPageBytes = 2'999'999;  // a page body of 3,000,000 bytes or more is refused
};

class ArticleReader {
public:
    using Pacer = ArticlePacer;

    // One hit of the article search.
    struct Indexed {
        std::string url;
        std::string title;
        friend bool operator==(const Indexed&, const Indexed&) = default;
    };

    using Limits = ArticleReaderLimits;

    static constexpr std::size_t excerptLength = 1200;  // characters, before the ellipsis

    // `pacer` must outlive the reader.
    explicit ArticleReader(Endpoints endpoints = {}, Pacer& pacer = Pacer::shared(), Limits limits = {});

    // Headline link -> excerpt, at most `limit` of them. Never fails: a refused, failed or
    // unreadable search, no match, a failed page and an empty excerpt only leave entries out.
    // Throws only Cancelled.
    std::map<std::string, std::string> excerpts(const std::vector<NewsItem>& headlines, const std::string& question,
                                                std::size_t limit, const CancelToken& cancel = {}) const;

    // Up to three capitalised words of the question (no stop words, numbers or dollar amounts),
    // punctuation trimmed; the headline search text when none is left.
    static std::string searchTerms(std::string_view question);

    // The paced search. Empty at once while the pacer rests. A failed request starts the rest and
    // is passed on; a reply that is not JSON (empty or not starting with "{") starts the rest and
    // gives no hits; JSON whose hits lack "url" or "title" throws DecodeError without a rest.
    std::vector<Indexed> gdelt(const std::string& terms, const CancelToken& cancel = {}) const;
    // One unpaced search request; its body whatever the status.
    std::string gdeltOnce(const std::string& terms, const CancelToken& cancel = {}) const;
    // One article page as text (invalid UTF-8 repaired). A status outside 200...299 or a body
    // that is too large throws TransportError::badServerResponse; a local address throws
    // TransportError::refusedAddress.
    std::string fetch(const std::string& url, const CancelToken& cancel = {}) const;

    // The page's paragraphs, cleaned, of at least 60 characters and (when there are keywords)
    // sharing a word with them, joined with spaces until `maxChars` are reached; longer text is
    // cut to `maxChars` characters and ends in "…". Empty when no paragraph serves.
    // Throws Cancelled when `cancel` is cancelled before it ends.
    static std::string excerpt(std::string_view html, const std::set<std::string>& keywords, std::size_t maxChars,
                               const CancelToken& cancel = {});
    // Plain text of an HTML fragment: tags removed, twelve common named entities and numeric
    // character references replaced, white space runs made single spaces, ends trimmed.
    static std::string clean(std::string_view html, const CancelToken& cancel = {});

private:
    Endpoints endpoints_;
    Pacer* pacer_;
    Limits limits_;
    HTTPClient search_;
    HTTPClient pages_;
};

ArticleReader::Indexed indexedFromJson(JsonView json);  // throws DecodeError naming the key

}  // namespace ondrika
