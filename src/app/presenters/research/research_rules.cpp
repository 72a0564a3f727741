/*
 * Works out which addresses the research browser loads and turns the text of a shown page into a
 * source to save. The functions keep no state; everything they need comes in as arguments. url()
 * is the common path: typed text, the news link and the market's question all pass through it and
 * come out as a web address or a web search. The same scheme and address test decides in
 * allowsNavigation() what the pane may load. What pageTextScript returns for a page is meant for
 * pageSource(), which applies the length limits.
 */
#include "app/presenters/research/research_rules.h"

#include <algorithm>
#include <cctype>

#include "app/state/fmt.h"
#include "core/models/polymarket_us_links.h"
#include "core/news/news_service.h"
#include "core/util/encoding.h"
#include "core/util/link_finder.h"
#include "core/util/text.h"
#include "core/util/web_address.h"

namespace ondrika::ResearchView {

namespace {

std::string_view trimmedOfSpacesAndTabs(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool startsWithWord(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool hasWebScheme(std::string_view text) {
    return startsWithWord(text, "http://") || startsWithWord(text, "https://");
}

}  // namespace

std::string url(std::string_view text, const Endpoints& endpoints) {
    const std::string_view trimmed = trimmedOfSpacesAndTabs(text);
    if (hasWebScheme(trimmed) && isWebAddress(trimmed)) return std::string(trimmed);
    if (trimmed.find('.') != std::string_view::npos && trimmed.find(' ') == std::string_view::npos) {
        std::string guessed = "https://" + std::string(trimmed);
        if (isWebAddress(guessed)) return guessed;
    }
    return endpoints.webSearch + "/?q=" + percentEncodeQueryValue(trimmed);
}

std::vector<QuickLink> quickLinks(const Market& market, bool includePolymarketUS,
                                  std::optional<bool> polymarketWebReachable, const Endpoints& endpoints) {
    std::vector<QuickLink> links;
    const auto found = LinkFinder::find(market.details);
    if (!found.empty()) {
        // Links in rules text may be written without a scheme, so one is put in front where
        // needed.
        const std::string& written = found.front().text;
        links.push_back({"Resolution source", hasWebScheme(written) ? written : "https://" + written});
    }
    const std::string news = endpoints.newsSearch + "/search?q=" + percentEncodeQueryValue(NewsService::query(market.question));
    links.push_back({"News", url(news, endpoints)});
    if (auto page = market.webURL(endpoints)) links.push_back({"Market page", *page});
    // Comparing the optional with false leaves the link out while reachability is still unknown;
    // only a definite "not reachable" adds it.
    if (market.venue == Venue::polymarket && includePolymarketUS && polymarketWebReachable == false) {
        links.push_back({"Search Polymarket US", PolymarketUS::searchURL(market.question, endpoints)});
    }
    links.push_back({"Web search", url(market.question, endpoints)});
    return links;
}

std::string firstAddress(const std::vector<QuickLink>& links, const Market& market, const Endpoints& endpoints) {
    return links.empty() ? url(market.question, endpoints) : links.front().url;
}

// Nothing is trimmed here, unlike in url(): an address with a leading space is refused.
bool allowsNavigation(std::string_view address) {
    return hasWebScheme(address) && isWebAddress(address);
}

// The chosen element is cloned and the clone laid out off screen for a moment, so its text reads
// as the page shows it (line breaks between blocks), not as the markup spaces it.
const char* const pageTextScript = R"JS((function () {
    var root = document.querySelector('article') || document.querySelector('main') || document.body;
    var text = '';
    if (root) {
        var clone = root.cloneNode(true);
        clone.querySelectorAll('nav, footer, header, aside, script, style, noscript, form, button')
            .forEach(function (element) { element.remove(); });
        var holder = document.createElement('div');
        holder.style.cssText = 'position:fixed;left:-100000px;top:0;width:1000px;';
        holder.appendChild(clone);
        document.documentElement.appendChild(holder);
        text = clone.innerText || '';
        holder.remove();
    }
    text = text.replace(/(\r?\n){3,}/g, '\n\n').trim();
    return [document.title || '', text];
})())JS";

PageSave pageSource(const std::string& title, const std::string& text, const std::string& address, TimePoint now) {
    // Both limits are measured in graphemes, so an accented letter made of two code points counts
    // once. Exactly 200 is enough to save.
    const std::size_t characters = Text::graphemeCount(text);
    if (characters < minimumCharacters) return {std::nullopt, "This page has almost no readable text. Try the article itself."};
    const std::string host = webAddressHost(address).value_or("page");
    Source source;
    source.id = 0;
    source.kind = Source::Kind::page;
    source.title = host + ": " + title;
    source.text = Text::graphemePrefix(text, savedCharacters);
    source.url = address;
    // This is the time of saving, not a date taken from the page.
    source.publishedAt = now;
    // A page of 15,000 characters is stored as 12,000, and the message reports those 12,000.
    const std::size_t kept = std::min(characters, savedCharacters);
    return {std::move(source), "Saved " + Fmt::counted(static_cast<long long>(kept), "character", "characters") + " from " + host + "."};
}

std::string readFailure(std::string_view reason) { return "Couldn't read this page: " + std::string(reason); }

std::string savedLine(const Source& source) {
    return Fmt::counted(static_cast<long long>(Text::graphemeCount(source.text)), "character", "characters") + " saved";
}

std::string analyseTitle(std::size_t pages, bool busy) {
    if (busy) return "Analysing…";
    return "Analyse again with " + std::to_string(pages) + " page" + (pages == 1 ? "" : "s");
}

}  // namespace ondrika::ResearchView
