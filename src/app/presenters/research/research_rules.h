#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/evidence/source.h"
#include "core/models/endpoints.h"
#include "core/models/market.h"
#include "core/util/clock.h"

// The research browser's rules: what a typed text loads, the quick links of a market, which
// addresses the pane may load, and how the text of a shown page becomes a saved source.
namespace ondrika::ResearchView {

struct QuickLink {
    std::string title;
    std::string url;
    friend bool operator==(const QuickLink&, const QuickLink&) = default;
};

// The address a typed text loads: the text itself when it is an http(s) address; "https://" and
// the text when it holds a dot and no space and so makes an address; else the web search
// (Endpoints::webSearch, root path, query key "q") for the text trimmed of spaces and tabs.
std::string url(std::string_view text, const Endpoints& endpoints);

// The market's quick links, in order: "Resolution source" (the first link in its rules text),
// "News", "Market page" (when it has one), "Search Polymarket US" (a Polymarket market, the US
// exchange switched on, and the Polymarket website found unreachable), "Web search".
std::vector<QuickLink> quickLinks(const Market& market, bool includePolymarketUS,
                                  std::optional<bool> polymarketWebReachable, const Endpoints& endpoints);

// What the sheet opens on: its first quick link, else the address of the question.
std::string firstAddress(const std::vector<QuickLink>& links, const Market& market, const Endpoints& endpoints);

// Whether the pane may load an address: only http and https. Anything else (file, data,
// javascript, mail and the desktop's own schemes) is refused and never handed on.
bool allowsNavigation(std::string_view address);

// Run in the shown page: the title and the readable text of its first article, else its first
// main element, else its body, without navigation, scripts, forms and the like; a list of two
// strings.
extern const char* const pageTextScript;

inline constexpr std::size_t minimumCharacters = 200;
inline constexpr std::size_t savedCharacters = 12'000;

// A shown page read for saving: the source to save, or none with the reason in `message`.
struct PageSave {
    std::optional<Source> source;
    std::string message;
    friend bool operator==(const PageSave&, const PageSave&) = default;
};
// Characters are user-perceived characters. Fewer than 200 refuse the page; more than 12,000 are
// cut to their first 12,000. The source is titled "host: title" ("page" without a host).
PageSave pageSource(const std::string& title, const std::string& text, const std::string& address, TimePoint now);
// The sentence for a page that could not be read.
std::string readFailure(std::string_view reason);
// The reason given when the page's script answered something else than a title and a text.
inline constexpr const char* cannotParse = "The page's text could not be parsed.";
// The sentence when the page's address is saved already.
inline constexpr const char* alreadySaved = "Already saved.";

// A saved row's second line: "1234 characters saved".
std::string savedLine(const Source& source);
// The analyse button: "Analysing…" while busy, else "Analyse again with N page(s)".
std::string analyseTitle(std::size_t pages, bool busy);

}  // namespace ondrika::ResearchView
