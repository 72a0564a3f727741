#include "core/news/article_reader.h"

#include <optional>
#include <utility>

#include "core/matching/market_matcher.h"
#include "core/news/news_service.h"
#include "core/news/word_sets.h"
#include "core/util/encoding.h"
#include "core/util/json_records.h"
#include "core/util/parallel.h"
#include "core/util/text.h"
#include "core/util/web_address.h"

namespace ondrika {
namespace {

constexpr std::size_t kFewestHeadlineWords = 4;

constexpr const char* kUserAgent = "Ondrika/1.0 (macOS)";

HTTPClient::Options searchOptions(const ArticleReader::Limits& limits) {
    HTTPClient::Options options;
    options.totalTimeout = limits.transferTimeout;
    return options;
}

HTTPClient::Options pageOptions(const Endpoints& endpoints, const ArticleReader::Limits& limits) {
    HTTPClient::Options options = searchOptions(limits);
    options.maxBodyBytes = limits.maxPageBytes;
    options.publicAddressesOnly = true;
    if (!endpoints.localArticlePages.empty()) options.allowedLocalOrigins = {endpoints.localArticlePages};
    return options;
}

// The first article whose title shares at least 0.6 of the smaller word set with the headline
// (all of a one-word title); nullptr when none does.
const ArticleReader::Indexed* match(const std::set<std::string>& headlineWords,
                                    const std::vector<ArticleReader::Indexed>& articles) {
    for (const auto& article : articles) {
        const auto articleWords = MarketMatcher::tokens(article.title);
        const std::size_t divisor = articleWords.size() < 2 ? 1 : std::min(headlineWords.size(), articleWords.size());
        if (WordSets::sharedCount(headlineWords, articleWords) * 5 >= divisor * 3) return &article;
    }
    return nullptr;
}

}  // namespace

ArticleReader::Indexed indexedFromJson(JsonView json) {
    return ArticleReader::Indexed{.url = json::requireString(json, "url"), .title = json::requireString(json, "title")};
}

ArticleReader::ArticleReader(Endpoints endpoints, Pacer& pacer, Limits limits)
    : endpoints_(std::move(endpoints)),
      pacer_(&pacer),
      limits_(limits),
      search_(searchOptions(limits)),
      pages_(pageOptions(endpoints_, limits)) {}

std::map<std::string, std::string> ArticleReader::excerpts(const std::vector<NewsItem>& headlines,
                                                           const std::string& question, std::size_t limit,
                                                           const CancelToken& cancel) const {
    if (headlines.empty() || limit == 0) return {};
    std::vector<Indexed> articles;
    try {
        articles = gdelt(searchTerms(question), cancel);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }

    std::vector<std::pair<std::string, std::string>> picks;  // headline link, article address
    for (const auto& headline : headlines) {
        const auto words = MarketMatcher::tokens(bareHeadline(headline.title));
        if (words.size() < kFewestHeadlineWords || articles.empty()) continue;
        const Indexed* found = match(words, articles);
        if (found && isWebAddress(found->url)) picks.emplace_back(headline.link, found->url);
        if (picks.size() >= limit) break;
    }
    if (picks.empty()) return {};

    std::set<std::string> keywords = MarketMatcher::tokens(question);
    for (const auto& word : NewsService::generic()) keywords.erase(word);
    const auto texts = parallelMap(picks, picks.size(), cancel,
                                   [&](const auto& pick, const CancelToken& token) -> std::optional<std::string> {
                                       try {
                                           return excerpt(fetch(pick.second, token), keywords, excerptLength, token);
                                       } catch (const Cancelled&) {
                                           throw;
                                       } catch (const std::exception&) {
                                           return std::nullopt;
                                       }
                                   });
    std::map<std::string, std::string> result;
    for (std::size_t i = 0; i < picks.size(); ++i) {
        if (texts[i] && !texts[i]->empty()) result[picks[i].first] = *texts[i];
    }
    return result;
}

std::vector<ArticleReader::Indexed> ArticleReader::gdelt(const std::string& terms, const CancelToken& cancel) const {
    if (!pacer_->wait(cancel)) return {};
    std::string body;
    try {
        body = gdeltOnce(terms, cancel);
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        pacer_->rest();
        throw;
    }
    // The service answers with plain text when it refuses a request (too soon, a bad query).
    if (body.empty() || body.front() != '{') {
        pacer_->rest();
        return {};
    }
    const JsonDocument page = json::parse(body);
    auto articles = json::optionalNested(page, "articles", [](JsonView list) { return json::list(list, indexedFromJson); });
    return articles ? std::move(*articles) : std::vector<Indexed>{};
}

std::string ArticleReader::gdeltOnce(const std::string& terms, const CancelToken& cancel) const {
    // The items go in this order; the client would sort them if given as query items.
    const std::string url = endpoints_.articleSearch + "/api/v2/doc/doc?query=" +
                            percentEncodeQueryValue(terms + " sourcelang:english") +
                            "&mode=artlist&maxrecords=75&format=json&timespan=7d";
    HTTPRequest request;
    request.url = url;
    request.headers = {{"User-Agent", kUserAgent}};
    request.idleTimeout = limits_.searchTimeout;
    request.freshConnection = true;  // the reader keeps nothing between requests
    return search_.send(request, cancel).body;
}

std::string ArticleReader::fetch(const std::string& url, const CancelToken& cancel) const {
    HTTPRequest request;
    request.url = url;
    request.headers = {{"User-Agent", kUserAgent}, {"Accept", "text/html"}};
    request.idleTimeout = limits_.pageTimeout;
    request.freshConnection = true;
    // Publishers move pages between their hosts; every hop's address is checked as it connects.
    request.crossOriginRedirects = true;
    HTTPResponse reply;
    try {
        reply = pages_.send(request, cancel);
    } catch (const TransportError& error) {
        if (error.kind != TransportError::Kind::replyTooLarge) throw;
        throw TransportError(TransportError::Kind::badServerResponse, "The article page is too large to read");
    }
    if (reply.status < 200 || reply.status > 299) {
        throw TransportError(TransportError::Kind::badServerResponse,
                             "The article page answered with status " + std::to_string(reply.status));
    }
    return Text::validUTF8(reply.body);
}

}  // namespace ondrika
