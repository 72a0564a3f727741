#include "support/fake_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/util/dates.h"
#include "core/util/text.h"

namespace ondrika::testing {
namespace {

// The member, or null (which iterates as empty) when the fixture leaves it out.
const Json& member(const Json& object, const char* key) {
    // One shared null outlives each call, so the returned reference stays good when the key is
    // missing. A reference to a found member lasts only as long as `object` does.
    static const Json none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// A missing key or a value that is not an array gives an empty list, so a fixture may leave out
// whole sections.
std::vector<Json> list(const Json& object, const char* key) {
    const Json& items = member(object, key);
    return items.is_array() ? items.get<std::vector<Json>>() : std::vector<Json>{};
}

// The events as the venue serves them: each with the full records of its markets, which the
// fixture writes once, in its market list, each naming its event.
std::vector<Json> eventsWithMarkets(const Json& fixture) {
    std::vector<Json> events = list(fixture, "events");
    for (auto& event : events) {
        // An event that writes its own "markets" keeps them as they are; the join below is only
        // for events without that key.
        if (event.contains("markets")) continue;
        Json markets = Json::array();
        for (const auto& market : member(fixture, "markets")) {
            for (const auto& owner : member(market, "events")) {
                // The join is by slug, and a market naming several events is copied into each of
                // them.
                if (owner.value("slug", "") == event.value("slug", "")) markets.push_back(market);
            }
        }
        event["markets"] = std::move(markets);
    }
    return events;
}

FakeReply worldReply(const Json& body, int status = 200) { return FakeReply::json(body.dump(), status); }
FakeReply unavailable() { return FakeReply::text("Service Unavailable", 503); }

// A file that can't be opened reads as empty text, which `load` in turn treats as a fixture with
// nothing in it.
std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string asciiLower(std::string text) {
    // Taking the character as unsigned char matters: std::tolower is undefined for the negative
    // values a plain char may hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One numbered source as the analysis prompt lists it: "[2] Outlet (2026-03-01): text".
struct PromptSource {
    int id = 0;
    std::string title;
    std::string text;
};

// Picks out the lines that have the source shape and passes over the rest, so instructions and
// other prompt text around the sources do no harm. A source's text ends with its line;
// continuation lines are dropped.
std::vector<PromptSource> promptSources(const std::string& prompt) {
    std::vector<PromptSource> sources;
    std::istringstream lines(prompt);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 4 || line[0] != '[') continue;
        const auto close = line.find("] ");
        // `close` is the index of the bracket, so a value below 2 means there is no digit between
        // the brackets, as in "[] ". That also keeps std::stoi from seeing empty text.
        if (close == std::string::npos || close < 2) continue;
        const std::string digits = line.substr(1, close - 1);
        if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
        // The first ": " after the bracket splits title from text, so a title that itself contains
        // ": " is cut there and its remainder lands in the text.
        const auto colon = line.find(": ", close);
        if (colon == std::string::npos) continue;
        // For "[2] Outlet: Rates fall" `close` is 2 and `colon` is 10, which gives id 2, title
        // "Outlet" and text "Rates fall".
        sources.push_back({std::stoi(digits), line.substr(close + 2, colon - close - 2), line.substr(colon + 2)});
    }
    return sources;
}

// Returns what follows the first occurrence of `key`, up to the end of that line, or nothing when
// the key is absent. The key may match in mid-line; a caller that wants a line start puts "\n"
// into the key.
std::string promptLine(const std::string& prompt, const std::string& key) {
    const auto at = prompt.find(key);
    if (at == std::string::npos) return {};
    const auto end = prompt.find('\n', at);
    // With the key "Question: " at 0 and the line break at 23, the length is 23 - 0 - 10, the 13
    // characters of "Will it rain?".
    return prompt.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

// Words are joined by single spaces whatever separated them, and a shorter text comes back with
// all its words.
std::string firstWords(const std::string& text, std::size_t count) {
    std::istringstream words(text);
    std::string word, result;
    for (std::size_t i = 0; i < count && words >> word; ++i) result += (result.empty() ? "" : " ") + word;
    return result;
}

// How a headline's words point the first outcome: 1 up, -1 down, 0 neither.
int headlineLean(const std::string& headline) {
    // Entries are matched anywhere in the text, so stems work: "rall" finds both "rally" and
    // "rallies". Overlapping entries each count, so "rises" scores two, once for "rise" and once
    // for itself.
    static const char* const up[] = {"surge", "rise", "rises", "gain", "lead", "ahead", "wins", "soar", "rall",
                                     "jump", "boost", "beat", "strong", "climb", "record high", "backs"};
    static const char* const down[] = {"fall", "slip", "drop", "trail", "lose", "sink", "plunge", "weak", "outflow",
                                       "slump", "doubt", "injur", "stall", "delay", "reject"};
    const std::string text = " " + asciiLower(headline);
    // "Bitcoin rises as outflow slows" scores +2 for "rise" and "rises" and -1 for "outflow",
    // which leaves 1 and so an upward lean. Only the sign is returned.
    int score = 0;
    for (const char* word : up) score += contains(text, word) ? 1 : 0;
    for (const char* word : down) score -= contains(text, word) ? 1 : 0;
    return score > 0 ? 1 : score < 0 ? -1 : 0;
}

// The log probabilities also decide the finish reason: without them the reply ends with "stop",
// with them it ends with "length", as an answer cut after its one token would.
Json chatReply(const std::string& content, const Json& logprobs = nullptr) {
    return {
        {"id", "chatcmpl-world"},
        {"object", "chat.completion"},
        {"created", 1772366400},
        {"model", "world-analyst-4b"},
        {"choices",
         Json::array({{{"index", 0},
                       {"message", {{"role", "assistant"}, {"content", content}}},
                       {"logprobs", logprobs},
                       {"finish_reason", logprobs.is_null() ? "stop" : "length"}}})},
        {"usage", {{"prompt_tokens", 1800}, {"completion_tokens", 200}, {"total_tokens", 2000}}},
    };
}

// A one-letter decision answer leaning to the first option shown, as a small model tends to.
Json decisionReply() {
    Json top = Json::array();
    // Natural logarithms of about 0.70, 0.20, 0.09 and 0.002, which add up to nearly 1. The value
    // for "A" is repeated in the chosen token below and must stay the same in both places.
    const std::pair<const char*, double> letters[] = {{"A", -0.35}, {"B", -1.6}, {"C", -2.4}, {"D", -6.0}};
    for (const auto& [letter, logprob] : letters) {
        // "bytes" holds the letter's character code, 65 for "A".
        top.push_back({{"token", letter}, {"logprob", logprob}, {"bytes", Json::array({int(letter[0])})}});
    }
    return chatReply("A", {{"content", Json::array({{{"token", "A"}, {"logprob", -0.35}, {"top_logprobs", top}}})}});
}

// The user's text of a chat request (the last user message), in either style.
std::string userPrompt(const Json& body) {
    // Each user message overwrites the one before, so earlier turns of a conversation have no
    // influence on the answer.
    std::string prompt;
    for (const auto& message : member(body, "messages")) {
        if (message.value("role", "") == "user") prompt = message.value("content", "");
    }
    return prompt;
}

// What a server that is not Ollama says to Ollama's paths.
FakeReply notOllama() { return FakeReply::text("404 page not found", 404); }

// An Ollama chat reply, not streamed, with the timings Ollama adds (nanoseconds).
Json ollamaReply(const std::string& model, const std::string& content) {
    return {
        {"model", model},
        {"created_at", "2026-03-01T12:00:00.000000Z"},
        {"message", {{"role", "assistant"}, {"content", content}}},
        {"done_reason", "stop"},
        {"done", true},
        {"total_duration", 4883583458},
        {"load_duration", 1334875},
        {"prompt_eval_count", 1800},
        {"prompt_eval_duration", 342546000},
        {"eval_count", 200},
        {"eval_duration", 4535599000},
    };
}

// Ollama's list of installed models, one entry as Ollama writes it.
Json ollamaTags(const std::vector<std::string>& names) {
    Json models = Json::array();
    for (const auto& name : names) {
        models.push_back({
            {"name", name},
            {"model", name},
            {"modified_at", "2026-02-11T09:26:41.145728+01:00"},
            {"size", 8149190253},
            {"digest", "f4031aab637d1ffa37b42570452ae0e4fad0314754d17ded67322e4b95836f8a"},
            {"details",
             {{"parent_model", ""},
              {"format", "gguf"},
              {"family", "gemma3"},
              {"families", Json::array({"gemma3"})},
              {"parameter_size", "12.2B"},
              {"quantization_level", "Q4_K_M"}}},
        });
    }
    return {{"models", models}};
}


// ---- The research browser's web: pages beside the publishers' pages, the web search there, and
// the news website's search page.
//   /research/story      an article between a header, navigation, an aside, a form and a footer
//   /research/second     a second article
//   /research/untitled   a page without a title
//   /research/chars/N    a page whose text is N characters (N: 199, 200, 20000)
//   /research/file-link  a page linking to a local file (the link's id is "local")
//   /research/to-file    a redirect to a local file
//   /research/stall      a plain page (tests hold its request)
//   /research/search/    the web search (query key "q")
std::string researchPage(const std::string& title, const std::string& body) {
    // An empty title leaves out the title element altogether, which differs from a page whose
    // title is blank.
    const std::string head = title.empty() ? "<head></head>" : "<head><title>" + title + "</title></head>";
    return "<!doctype html><html>" + head + "<body>" + body + "</body></html>";
}

void serveResearchPages(FakeHTTPServer& pages, FakeHTTPServer& news) {
    // The parts around the article carry phrases of their own, such as "Subscribe now" and "Turn
    // on scripts", which show up in extracted text if that part was not removed.
    const std::string story =
        "<header>Harbor Gazette header</header><nav>Home | City | Sports</nav>"
        "<article><h1>Harbor Bridge to reopen in March</h1>"
        "<p>City engineers said on Monday that the Harbor Bridge will reopen to traffic by the end of March, "
        "after inspectors signed off on the last of the deck repairs. Crews finished the cable work two weeks "
        "early, and the transport department expects lanes to open in stages.</p>"
        "<aside>Related: ferry timetables</aside><form><button>Subscribe now</button></form>"
        "<script>document.title = document.title;</script><style>p { margin: 0 }</style>"
        "<noscript>Turn on scripts</noscript></article>"
        "<footer>Copyright Harbor Gazette</footer>";
    pages.setReply("/research/story", FakeReply::html(researchPage("Harbor Bridge update", story)));
    const std::string second =
        "<main><p>The transport department confirmed the schedule in a statement: two lanes open on March 20 and "
        "the rest by March 28, weather permitting. Buses return to the bridge route the same week, and the "
        "temporary ferry service ends once all lanes are open.</p></main>";
    pages.setReply("/research/second", FakeReply::html(researchPage("Transport department statement", second)));
    pages.setReply("/research/untitled",
                   FakeReply::html(researchPage("", "<p>" + std::string(300, 'u') + "</p>")));
    // The count covers the paragraph alone. The title, such as "199 characters", comes on top
    // wherever a reader counts it too.
    for (const int count : {199, 200, 20'000}) {
        pages.setReply("/research/chars/" + std::to_string(count),
                       FakeReply::html(researchPage(std::to_string(count) + " characters",
                                                    "<p>" + std::string(static_cast<std::size_t>(count), 'a') + "</p>")));
    }
    pages.setReply("/research/file-link",
                   FakeReply::html(researchPage("A local link", "<a id=\"local\" href=\"file:///etc/hostname\">the file</a>")));
    pages.setReply("/research/to-file", FakeReply::redirect("file:///etc/hostname"));
    pages.setReply("/research/stall", FakeReply::html(researchPage("Slow page", "<p>At last.</p>")));
    pages.setReply("/research/search/",
                   FakeReply::html(researchPage("Web search", "<main><p>Search results</p></main>")));
    news.setReply("/search", FakeReply::html(researchPage("News search", "<main><p>Top stories</p></main>")));
}
// ---- end of the research browser's web
}  // namespace

// The body runs once all members are built, so `load` can already ask the article server for its
// address while filling the other services.
FakeWorld::FakeWorld(const std::filesystem::path& folder, TimePoint now) : folder_(folder), now_(now) {
    loadPolymarket();
    const Json kalshi = load("kalshi.json");
    for (const auto& market : member(kalshi, "markets")) kalshi_.addMarket(market);
    for (const auto& series : member(kalshi, "series")) kalshi_.addSeries(series);
    for (const auto& event : member(kalshi, "events")) kalshi_.addEvent(event);
    const Json us = load("polymarket_us.json");
    for (const auto& event : member(us, "events")) polymarketUS_.addEvent(event);
    for (const auto& market : member(us, "markets")) polymarketUS_.addMarket(market);
    for (const auto& [slug, data] : member(us, "quotes").items()) polymarketUS_.setQuote(slug, data);
    loadNews();
    loadArticles();
    serveResearchPages(articles_, news_.server());
    loadPictures();
    loadSpot();
    loadAI();
}

FakeWorld::~FakeWorld() = default;

std::shared_ptr<RequestHold> FakeWorld::hold(Service service, RequestHold::Matcher matcher) {
    // A new Service value needs a case in this switch: without one the pointer stays null and is
    // dereferenced below.
    FakeHTTPServer* server = nullptr;
    switch (service) {
        case Service::polymarket: server = &polymarket_.server(); break;
        case Service::clob: server = &clob_.server(); break;
        case Service::kalshi: server = &kalshi_.server(); break;
        case Service::polymarketUS: server = &polymarketUS_.server(); break;
        case Service::newsSearch: server = &news_.server(); break;
        case Service::articles: server = &articles_; break;
        case Service::binance: server = &spot_.binance(); break;
        case Service::coinbase: server = &spot_.coinbase(); break;
        case Service::ai: server = &ai_; break;
    }
    auto held = std::make_shared<RequestHold>(std::move(matcher));
    server->addHold(held);
    {
        std::lock_guard lock(mutex_);
        // Kept here as well as returned, so `releaseHolds` can still free a request whose test has
        // dropped its own pointer.
        holds_.push_back(held);
    }
    return held;
}

void FakeWorld::releaseHolds() {
    std::lock_guard lock(mutex_);
    // The list is not emptied, so a second call releases the earlier holds again along with newer
    // ones.
    for (const auto& held : holds_) held->release();
}

Json FakeWorld::load(const std::string& name) const {
    const std::string text = readText(folder_ / name);
    // Each fixture is optional: with an empty object the lookups find nothing and the service
    // starts without data.
    if (text.empty()) return Json::object();
    // Placeholders are filled in before parsing, so one may stand inside a string or bare, as a
    // number: {"at": {{epoch}}} is valid JSON only after this step.
    return json::parse(expand(text, now_, articles_.baseURL())).root().toJson();
}

// Copies the text from left to right and swaps each {{name}} or {{name:seconds}} for its value.
// "{{time:-3600}}" becomes the ISO time one hour before `now`.
std::string FakeWorld::expand(std::string text, TimePoint now, const std::string& pagesBase) {
    std::string result;
    std::size_t from = 0;
    // The search goes on in the source text, behind the last placeholder, so inserted values are
    // never scanned for placeholders themselves.
    for (auto open = text.find("{{"); open != std::string::npos; open = text.find("{{", from)) {
        const auto close = text.find("}}", open);
        // An opening without a closing ends the scan, and the final return copies the remainder
        // unchanged.
        if (close == std::string::npos) break;
        result += text.substr(from, open - from);
        const std::string name = text.substr(open + 2, close - open - 2);
        const auto colon = name.find(':');
        const std::string kind = name.substr(0, colon);
        // The offset is read before the name is checked, so std::stod throws for text after a
        // colon that does not start with a number, even under an unknown name. Unknown names
        // without that problem are put back as written.
        const double offset = colon == std::string::npos ? 0 : std::stod(name.substr(colon + 1));
        // The clock is cut to whole seconds first, so a fraction in `now` never reaches the
        // fixtures: 1772366400.7 with an offset of 60 gives 1772366460.
        const TimePoint moment = fromSecondsSinceEpoch(std::floor(secondsSinceEpoch(now)) + offset);
        if (kind == "time") result += DateParsing::formatISO8601(moment);
        else if (kind == "epoch") result += std::to_string(static_cast<long long>(secondsSinceEpoch(moment)));
        else if (kind == "pages") result += pagesBase;
        else result += "{{" + name + "}}";
        from = close + 2;
    }
    return result + text.substr(from);
}

void FakeWorld::loadPolymarket() {
    const Json fixture = load("polymarket.json");
    polymarket_.setMarkets(list(fixture, "markets"));
    polymarket_.setEvents(eventsWithMarkets(fixture));
    polymarket_.setTrades(list(fixture, "trades"));
    polymarket_.setPositions(list(fixture, "positions"));
    // ---- Big money: the week's profit leaderboard
    polymarket_.setLeaderboard(list(fixture, "leaderboard"));
    // ---- End of big money
    for (const auto& [token, points] : member(fixture, "histories").items()) {
        polymarket_.setPriceHistory(token, points);
    }
    // Each outcome's order book agrees with its market: the Yes book around the market's best bid
    // and ask, the No book their mirror, so that Yes and No add up to about a dollar.
    for (const auto& market : member(fixture, "markets")) {
        // The token ids are a JSON array written inside a string, hence the second parse. Their
        // order matters: index 0 gets the market's own prices and index 1 the mirrored ones.
        const Json tokens = Json::parse(market.value("clobTokenIds", "[]"));
        // Markets without exactly two tokens or without both best prices get no book from here.
        if (!tokens.is_array() || tokens.size() != 2 || !market.contains("bestBid") || !market.contains("bestAsk")) continue;
        const double bid = market.at("bestBid").get<double>();
        const double ask = market.at("bestAsk").get<double>();
        // Prices near either end use the finer step: a bid of 0.05 gives 0.001, while 0.42 bid and
        // 0.44 asked gives 0.01.
        const double tick = bid < 0.1 || ask > 0.9 ? 0.001 : 0.01;
        // With 0.42 bid and 0.44 asked, side 0 lists bids 0.370, 0.410, 0.420 and asks 0.490,
        // 0.450, 0.440, and side 1 has best prices 0.56 and 0.58. The far levels are clamped to
        // between one tick and one tick below a dollar, so a bid of 0.003 gets 0.001 there and not
        // a negative price.
        for (std::size_t side = 0; side < 2; ++side) {
            const double best = side == 0 ? bid : 1 - ask;
            const double offer = side == 0 ? ask : 1 - bid;
            // Prices become text with three decimals and sizes text without any. The last trade
            // price borrows only the "price" of a level, so its size of 0 never shows.
            const auto level = [](double price, double size) {
                char text[32];
                std::snprintf(text, sizeof text, "%.3f", price);
                return Json{{"price", text}, {"size", std::to_string(static_cast<long long>(size))}};
            };
            // The venue lists bids and asks from the far end of the book to the best price.
            clob_.setBook(tokens[side].get<std::string>(),
                          {{"market", market.value("conditionId", "")},
                           {"asset_id", tokens[side].get<std::string>()},
                           {"timestamp", "1772366400000"},
                           {"hash", "0b5d3ab1a0c3f4c7e8d2a6b9c1f0e3d4a5b6c7d8"},
                           {"bids", Json::array({level(std::max(best - 5 * tick, tick), 4200), level(best - tick, 1850),
                                                 level(best, 640)})},
                           {"asks", Json::array({level(std::min(offer + 5 * tick, 1 - tick), 3900),
                                                 level(offer + tick, 1500), level(offer, 520)})},
                           {"min_order_size", "5"},
                           {"tick_size", tick < 0.01 ? "0.001" : "0.01"},
                           {"neg_risk", market.value("negRisk", false)},
                           {"last_trade_price", level(side == 0 ? (bid + ask) / 2 : 1 - (bid + ask) / 2, 0)["price"]}});
        }
    }
    // The order book's price histories come from the same catalogue as the markets.
    clob_.server().setHandler("/prices-history", [this](const RecordedRequest& request) {
        {
            // The inner scope gives the mutex back before the call into the other fake, so no lock
            // is held across it.
            std::lock_guard lock(mutex_);
            if (broken_) return unavailable();
        }
        return polymarket_.priceHistory(request);
    });
    const Json& geoblock = member(fixture, "geoblock");
    // A fixture without a geoblock object answers as not blocked, from the US.
    setGeoblock(worldReply(geoblock.is_object() ? geoblock : Json{{"blocked", false}, {"country", "US"}}));
}

void FakeWorld::setGeoblock(FakeReply reply) { polymarket_.server().setReply("/api/geoblock", std::move(reply)); }

void FakeWorld::loadNews() {
    const Json fixture = load("news.json");
    for (const auto& feed : member(fixture, "feeds")) {
        std::vector<std::string> words;
        // Lower-cased once here because the handler lower-cases the query and then compares the
        // two directly.
        for (const auto& word : member(feed, "match")) words.push_back(asciiLower(word.get<std::string>()));
        std::vector<NewsItem> items;
        for (const auto& item : member(feed, "items")) {
            // The item goes back to text and through the other JSON reader, since
            // `newsItemFromJson` is given that reader's root and not a Json value.
            items.push_back(newsItemFromJson(json::parse(item.dump()).root()));
        }
        // No lock is taken because the handler that reads the feeds is installed only afterwards.
        feeds_.emplace_back(std::move(words), std::move(items));
    }
    // A search gets every feed whose words all occur in its query, in fixture order.
    news_.server().setHandler("/rss/search", [this](const RecordedRequest& request) {
        const std::string query = asciiLower(request.queryValue("q").value_or(""));
        std::lock_guard lock(mutex_);
        if (broken_) return unavailable();
        std::vector<NewsItem> items;
        for (const auto& [words, feed] : feeds_) {
            // Words match as parts of the query, so "fed" also matches "federal". A feed without
            // words matches every query, and an item present in two matching feeds is listed
            // twice.
            if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return contains(query, w); })) {
                items.insert(items.end(), feed.begin(), feed.end());
            }
        }
        FakeReply reply = FakeReply::text(rssFeed(items));
        // The reply starts out as plain text, so the type has to be set by hand for the feed to be
        // announced as XML.
        reply.contentType = "application/xml; charset=utf-8";
        return reply;
    });
}

// The words are stored as given, so they must already be lower case: they are compared with a
// lower-cased query and would otherwise not match. A feed added here comes after the fixture's in
// the results.
void FakeWorld::addNewsFeed(std::vector<std::string> words, std::vector<NewsItem> items) {
    std::lock_guard lock(mutex_);
    feeds_.emplace_back(std::move(words), std::move(items));
}

void FakeWorld::loadArticles() {
    const Json fixture = load("articles.json");
    // Turned into text once, and the same result goes out whatever the search asks for. Without a
    // "search" entry it is a valid answer with no articles.
    artlist_ = fixture.value("search", Json{{"articles", Json::array()}}).dump();
    for (const auto& [path, file] : member(fixture, "pages").items()) {
        // Pages are read from disk once, at start, and their placeholders are not expanded. A
        // listed file that can't be read is served as an empty page with status 200, not as a 404.
        pages_[path] = readText(folder_ / file.get<std::string>());
    }
    articles_.setHandler("/api/v2/doc/doc", [this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        return broken_ ? unavailable() : FakeReply::json(artlist_);
    });
    articles_.setFallback([this](const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        const auto page = pages_.find(request.path);
        if (broken_) return unavailable();
        if (page == pages_.end()) return FakeReply::html("<html><body>Not found</body></html>", 404);
        return FakeReply::html(page->second);
    });
}

void FakeWorld::loadPictures() {
    // Passing an error code makes a missing folder yield an empty iteration where the other
    // overload would throw, so pictures are optional.
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "pictures", missing)) {
        if (!entry.is_regular_file()) continue;
        FakeReply picture;
        picture.body = readText(entry.path());
        // Only ".png", spelled in lower case, counts as an image; other files go out as plain
        // bytes.
        picture.contentType = entry.path().extension() == ".png" ? "image/png" : "application/octet-stream";
        articles_.setReply("/pictures/" + entry.path().filename().string(), picture);
    }
}

std::string FakeWorld::pictureURL(const std::string& name) const {
    return articles_.baseURL() + "/pictures/" + name;
}

void FakeWorld::loadSpot() {
    const Json fixture = load("spot.json");
    const double hour = 3600;
    // Rounds down to the full hour, so the newest candle is the hour `now` falls in: 1772368200,
    // half past the hour, becomes 1772366400.
    const auto lastStart = static_cast<std::int64_t>(std::floor(secondsSinceEpoch(now_) / hour) * hour);
    for (const auto& [symbol, coin] : member(fixture, "binance").items()) {
        if (coin.contains("price")) spot_.setBinancePrice(symbol, coin["price"].get<std::string>());
        // Set even when the fixture has no closes, so the candle request for a listed coin gets an
        // empty list, while an unlisted one gets the error reply.
        spot_.setBinanceCloses(symbol, coin.value("closes", std::vector<double>{}));
    }
    for (const auto& [symbol, coin] : member(fixture, "coinbase").items()) {
        if (coin.contains("price")) spot_.setCoinbasePrice(symbol, coin["price"].get<std::string>());
        // Only Coinbase needs the start time, because its candles are filtered by the period asked
        // for; the Binance ones count from a fixed opening time.
        spot_.setCoinbaseCloses(symbol, coin.value("closes", std::vector<double>{}), lastStart);
    }
}

void FakeWorld::loadAI() {
    const Json fixture = load("ai.json");
    for (const auto& [part, mode] : member(fixture, "modes").items()) {
        const std::string word = mode.get<std::string>();
        // Any word other than "garbage" and "down", a misspelt one included, means the normal
        // answer.
        aiModes_.emplace_back(part, word == "garbage" ? AIMode::garbage : word == "down" ? AIMode::down : AIMode::judge);
    }
    ai_.setHandler("/v1/models", [](const RecordedRequest&) {
        return worldReply({{"object", "list"}, {"data", Json::array({{{"id", "world-analyst-4b"}, {"object", "model"}}})}});
    });
    ai_.setHandler("/v1/chat/completions", [this](const RecordedRequest& request) { return answerAI(request); });
    // The Ollama address is the same server: Ollama's own paths beside the OpenAI-style ones.
    ai_.setHandler("/api/tags", [this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        return ollamaTags_ ? worldReply(ollamaTags(ollamaModels())) : notOllama();
    });
    ai_.setHandler("/api/chat", [this](const RecordedRequest& request) { return answerOllama(request); });
}

const std::vector<std::string>& FakeWorld::ollamaModels() {
    static const std::vector<std::string> names = {"gemma4:12b", "llama3.1:8b"};
    return names;
}

// The two paths are switched separately, so a server can list its models and still answer 404 to
// chats, or the reverse.
void FakeWorld::setOllamaAnswers(OllamaPath path, bool answers) {
    std::lock_guard lock(mutex_);
    (path == OllamaPath::tags ? ollamaTags_ : ollamaChat_) = answers;
}

FakeWorld::AIMode FakeWorld::modeFor(const std::string& prompt) const {
    // Picks the mode by the market question and not the whole prompt, so a word in a source can't
    // trigger it. The comparison is case-sensitive, and a prompt without a "Question: " line gets
    // the normal answer.
    AIMode mode = AIMode::judge;
    const std::string question = promptLine(prompt, "Question: ");
    std::lock_guard lock(mutex_);
    // No break on purpose of order: the last matching entry wins, so a mode a test adds overrides
    // the one from the fixture.
    for (const auto& [part, chosen] : aiModes_) {
        if (!question.empty() && contains(question, part)) mode = chosen;
    }
    return mode;
}

FakeReply FakeWorld::answerAI(const RecordedRequest& request) {
    const auto parsed = json::tryParse(request.body);
    if (!parsed || !parsed->root().isObject()) return worldReply({{"error", {{"message", "bad request"}}}}, 400);
    const Json body = parsed->root().toJson();
    const std::string prompt = userPrompt(body);
    // A request with a grammar is taken as a one-letter decision, and the one without as a request
    // for a full answer.
    const bool decision = body.contains("grammar");
    // The mode is checked before the kind of request, so both kinds can be made to fail.
    switch (modeFor(prompt)) {
    case AIMode::down:
        return FakeReply::text("Loading model", 503);
    case AIMode::garbage:
        // The status stays 200 and the envelope is well formed; only the content is unusable, so
        // the caller has to notice it while reading the answer.
        return worldReply(chatReply(decision ? "maybe" : "I think this market is interesting, but I cannot say more."));
    case AIMode::judge:
        break;
    }
    if (decision) return worldReply(decisionReply());
    // The answer is JSON written as text inside the message, so the caller parses twice: first the
    // envelope, then the content.
    return worldReply(chatReply(contentFor(prompt).dump()));
}

Json FakeWorld::contentFor(const std::string& prompt) {
    return isFollowUp(prompt) ? followUpAnswerFor(prompt) : judgementFor(prompt);
}

// The line break and the capitals set this apart from the "Question: " line that `modeFor` looks
// up.
bool FakeWorld::isFollowUp(const std::string& prompt) { return contains(prompt, "\nQUESTION: "); }

Json FakeWorld::followUpAnswerFor(const std::string& prompt) {
    const std::string question = promptLine(prompt, "\nQUESTION: ");
    Json points = Json::array();
    std::string cited;
    for (const auto& source : promptSources(prompt)) {
        // A source with fewer than two words is passed over, since its excerpt has no space, and
        // after two points the others are skipped.
        if (firstWords(source.text, 8).find(' ') == std::string::npos || points.size() >= 2) continue;
        // The excerpt has single spaces between its words, so it equals the source's wording
        // letter for letter only where the source has them too.
        const std::string quote = firstWords(source.text, 8);
        points.push_back({{"text", "What source " + std::to_string(source.id) + " says"},
                          {"stance", "neutral"},
                          {"sourceID", source.id},
                          {"quote", quote}});
        if (cited.empty()) cited = quote;
    }
    // The answer is built from the first quote. With no usable source it says "little", and the
    // question is marked as out of scope.
    return {
        {"answer", "You asked: " + question + " The sources say: " + (cited.empty() ? "little" : cited) + "."},
        {"points", points},
        {"outOfScope", points.empty()},
    };
}

FakeReply FakeWorld::answerOllama(const RecordedRequest& request) {
    {
        // The lock must end with this scope: `modeFor` takes the same mutex further down and would
        // deadlock. Checking the switch first also means a disabled path answers 404 whatever the
        // body holds.
        std::lock_guard lock(mutex_);
        if (!ollamaChat_) return notOllama();
    }
    const auto parsed = json::tryParse(request.body);
    if (!parsed || !parsed->root().isObject()) return worldReply({{"error", "invalid request"}}, 400);
    const Json body = parsed->root().toJson();
    const std::string model = body.value("model", "");
    const auto& known = ollamaModels();
    // A name without a tag is accepted too: "gemma4" matches "gemma4:12b" because the colon is
    // added before comparing, while "gemma" matches nothing. The reply repeats the name as it was
    // asked for.
    if (std::find(known.begin(), known.end(), model) == known.end() &&
        std::none_of(known.begin(), known.end(), [&](const std::string& name) { return name.rfind(model + ":", 0) == 0; })) {
        return worldReply({{"error", "model '" + model + "' not found"}}, 404);
    }
    const std::string prompt = userPrompt(body);
    std::string content;
    switch (modeFor(prompt)) {
    case AIMode::down:
        // This failure is a 500 with a JSON error, where the OpenAI-style path answers a 503 in
        // plain text, so callers see both forms.
        return worldReply({{"error", "llama runner process has terminated: exit status 2"}}, 500);
    case AIMode::garbage:
        content = "I think this market is interesting, but I cannot say more.";
        break;
    case AIMode::judge:
        content = contentFor(prompt).dump();
        break;
    }
    return worldReply(ollamaReply(model, content));
}

// Turns the prompt's sources into claims, adds up which way their headlines lean and derives the
// verdict from the two counts. The same prompt therefore gives the same judgement each time.
Json FakeWorld::judgementFor(const std::string& prompt) {
    Json claims = Json::array(), notes = Json::array();
    int up = 0, down = 0;
    std::string summary;
    for (const auto& source : promptSources(prompt)) {
        // The rules become a note and are left out of both the lean and the limit of four claims.
        if (source.title == "Resolution rules") {
            notes.push_back({{"text", "How the market settles"}, {"stance", "neutral"}, {"sourceID", source.id},
                             {"quote", firstWords(source.text, 10)}});
            continue;
        }
        // Skips the source but does not stop the loop, because the rules may still follow. Sources
        // beyond the fourth claim have no effect on the counts.
        if (claims.size() >= 4) continue;
        const std::string headline = bareHeadline(source.text);
        const int lean = headlineLean(headline);
        up += lean > 0;
        down += lean < 0;
        const char* stance = lean > 0 ? "supports" : lean < 0 ? "opposes" : "neutral";
        // The source id goes out as text here and as a number in the rules notes, so whoever reads
        // the answer has to accept both forms.
        claims.push_back({{"text", headline}, {"stance", stance}, {"sourceID", std::to_string(source.id)},
                          {"quote", headline}});
        // The first claim alone supplies the summary, with its source number behind it in
        // brackets, as in "Rates fall [2].".
        if (summary.empty()) summary = headline + " [" + std::to_string(source.id) + "].";
    }
    if (summary.empty()) summary = "The sources say little beyond the rules.";
    // 1 is the first outcome, 2 the second and 0 a tie. Three up and one down give outcome 1,
    // "moderate"; two up and one down give 1, "slight"; one each gives 0, "none", though the news
    // still counts as material.
    const int leanOutcome = up > down ? 1 : down > up ? 2 : 0;
    return {
        {"summary", summary},
        {"leanOutcome", leanOutcome},
        {"leanStrength", leanOutcome == 0 ? "none" : std::abs(up - down) > 1 ? "moderate" : "slight"},
        {"newsMaterial", up + down > 0},
        {"claims", claims},
        {"rulesRisk", "low"},
        {"rulesNotes", notes},
        {"evidenceQuality", claims.size() >= 2 ? "medium" : "low"},
    };
}

Endpoints FakeWorld::endpoints() const {
    Endpoints endpoints = polymarket_.endpoints();
    endpoints.polymarketClob = clob_.endpoints().polymarketClob;
    endpoints.kalshiAPI = kalshi_.baseURL();
    const std::string api = kalshi_.baseURL();
    // The web address is the API address cut before its last "/trade-api/". If that part is
    // absent, rfind returns npos and the address is kept whole.
    endpoints.kalshiWeb = api.substr(0, api.rfind("/trade-api/"));
    endpoints.polymarketUSGateway = polymarketUS_.baseURL();
    endpoints.polymarketUSWeb = polymarketUS_.baseURL();
    endpoints.newsSearch = news_.endpoints().newsSearch;
    endpoints.articleSearch = articles_.baseURL();
    endpoints.localArticlePages = articles_.baseURL();
    endpoints.webSearch = articles_.baseURL() + "/research/search";
    // Takes the addresses gathered so far and returns them with the two exchange addresses
    // replaced, so the result has to be assigned back.
    endpoints = spot_.endpoints(endpoints);
    endpoints.ollama = ai_.baseURL();
    endpoints.modelHub = hubServer_.baseURL();
    endpoints.polymarketRelayer = relayer_.endpoints().polymarketRelayer;
    endpoints.polygonRPC = chain_.node().baseURL();
    // Services no analysis reads point at a server that knows nothing, never at the real hosts.
    endpoints.dozAPI = ai_.baseURL();
    endpoints.anthropicAPI = ai_.baseURL();
    return endpoints;
}

// The names are listed by hand, so an address added to Endpoints has to be entered here as well as
// in `endpoints()`.
Json FakeWorld::endpointsJson() const {
    const Endpoints e = endpoints();
    return {
        {"polymarketGamma", e.polymarketGamma},
        {"polymarketData", e.polymarketData},
        {"polymarketClob", e.polymarketClob},
        {"polymarketWeb", e.polymarketWeb},
        {"polymarketRelayer", e.polymarketRelayer},
        {"kalshiAPI", e.kalshiAPI},
        {"kalshiWeb", e.kalshiWeb},
        {"polymarketUSGateway", e.polymarketUSGateway},
        {"polymarketUSWeb", e.polymarketUSWeb},
        {"polygonRPC", e.polygonRPC},
        {"newsSearch", e.newsSearch},
        {"articleSearch", e.articleSearch},
        {"localArticlePages", e.localArticlePages},
        {"webSearch", e.webSearch},
        {"dozAPI", e.dozAPI},
        {"ollama", e.ollama},
        {"anthropicAPI", e.anthropicAPI},
        {"binanceAPI", e.binanceAPI},
        {"coinbaseAPI", e.coinbaseAPI},
        {"modelHub", e.modelHub},
    };
}

RelayerCredentials FakeWorld::relayerCredentials() {
    return RelayerCredentials("0190b2f4-7c1e-7d2a-a3f0-5d6c7b8a9e01", "0xp15Fc9w37phq05D1F0ps0iA2399203rlvRt37914");
}

std::string FakeWorld::aiBaseURL() const { return ai_.baseURL(); }

HTTPClient FakeWorld::http() const {
    HTTPClient::Options options;
    options.sleeper = sleeper_;
    return HTTPClient(options);
}

void FakeWorld::setAIMode(const std::string& questionPart, AIMode mode) {
    std::lock_guard lock(mutex_);
    // Added at the end, which gives it precedence over earlier entries that match the same
    // question.
    aiModes_.emplace_back(questionPart, mode);
}

void FakeWorld::breakOptionalServices() {
    {
        // The flag reaches the handlers that ask for it on each request: news search, article
        // search, article pages and price histories. Pictures and research pages are fixed replies
        // that don't consult it, so this flag leaves them as they are.
        std::lock_guard lock(mutex_);
        broken_ = true;
    }
    // These services have no flag to consult, so their handlers are replaced instead. The fallback
    // alone would not do, as it is meant for requests that no path of their own answers.
    for (const char* path : {"/markets", "/events", "/markets/keyset", "/v2/trades"}) {
        polymarket_.server().setHandler(path, [](const RecordedRequest&) { return unavailable(); });
    }
    polymarket_.server().setFallback([](const RecordedRequest&) { return unavailable(); });
    kalshi_.fail(FakeKalshi::any(), 503);
    polymarketUS_.fail(FakePolymarketUS::any(), 503);
    // Binance answers on two paths and needs both replaced, whereas Coinbase is served entirely
    // from its fallback, so replacing that one is enough.
    for (const char* path : {"/api/v3/ticker/price", "/api/v3/klines"}) {
        spot_.binance().setHandler(path, [](const RecordedRequest&) { return unavailable(); });
    }
    spot_.coinbase().setFallback([](const RecordedRequest&) { return unavailable(); });
}

}  // namespace ondrika::testing
