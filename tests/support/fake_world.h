#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/models/endpoints.h"
#include "core/networking/http_client.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "support/fake_chain.h"
#include "support/fake_clob.h"
#include "support/fake_http_server.h"
#include "support/fake_hub.h"
#include "support/fake_kalshi.h"
#include "support/fake_news.h"
#include "support/fake_polymarket.h"
#include "support/fake_polymarket_us.h"
#include "support/fake_relayer.h"
#include "support/fake_spot_exchanges.h"
#include "support/fakes.h"
#include "support/request_hold.h"

namespace ondrika::testing {

// Every outside service of an analysis on loopback, answering from one fixture folder:
// Polymarket's market and data services, its order-book exchange (FakeClob, which also serves the
// price histories), its website's location check, Kalshi, Polymarket US, the news search, the
// article search with the publishers' pages, Binance, Coinbase, an AI server whose judgements quote
// the sources it is shown (in the OpenAI style, and in Ollama's on the Ollama address), and the
// model hub of the built-in AI. See tests/support/fake_world/README.md for the
// folder's files and the time placeholders in them.
class FakeWorld {
public:
    // How the AI answers a market (chosen by a part of its question).
    enum class AIMode { judge, garbage, down };
    // The world's servers, for holding their requests.
    enum class Service { polymarket, clob, kalshi, polymarketUS, newsSearch, articles, binance, coinbase, ai };
    // Ollama's paths on the Ollama address.
    enum class OllamaPath { tags, chat };

    // `now` is the instant the fixtures' relative times ("{{time:-3600}}") are counted from.
    FakeWorld(const std::filesystem::path& folder, TimePoint now);
    ~FakeWorld();
    FakeWorld(const FakeWorld&) = delete;
    FakeWorld& operator=(const FakeWorld&) = delete;

    // Every service of the core at its fake (the AI's address is not among them: aiBaseURL).
    Endpoints endpoints() const;
    // The same as the ONDRIKA_ENDPOINTS file holds it.
    Json endpointsJson() const;
    // The OpenAI-style server: "/v1/models" and "/v1/chat/completions".
    std::string aiBaseURL() const;
    // An HTTP client whose retry pauses return at once.
    HTTPClient http() const;

    // A market picture of the fixture folder's `pictures` (served beside the publishers' pages).
    std::string pictureURL(const std::string& name) const;

    // The AI answers markets whose question contains `questionPart` this way from now on.
    void setAIMode(const std::string& questionPart, AIMode mode);
    // Every venue, news, article and price service answers 503 from now on (the AI stays up).
    void breakOptionalServices();
    // Requests of `service` that `matcher` accepts (every one without it) wait unanswered until the
    // returned hold is released, or the world goes away.
    std::shared_ptr<RequestHold> hold(Service service, RequestHold::Matcher matcher = {});
    // Lets through every request any of this world's holds keeps, now and later: a fixture ends
    // the work its test left running before the state the work resumes into goes away.
    void releaseHolds();
    // Ollama's path answers (the default) or, switched off, gets the 404 of a server that is not
    // Ollama. "/api/tags" lists ollamaModels; "/api/chat" answers like the OpenAI-style chat.
    void setOllamaAnswers(OllamaPath path, bool answers);
    // The models the Ollama tags list names: the settings' default model and one other.
    static const std::vector<std::string>& ollamaModels();

    FakePolymarket& polymarket() { return polymarket_; }
    // The order-book exchange: accounts, balances, books, orders and "/prices-history".
    FakeClob& clob() { return clob_; }
    // The location check at Geoblock::url (the website's "/api/geoblock"): answers `reply` from now on.
    void setGeoblock(FakeReply reply);
    // The Polygon node of collecting. The state reaches it through chainTransport() under an https
    // address, as the Polygon client takes no other.
    FakeChain& chain() { return chain_; }
    PolygonRPC::Transport chainTransport() { return chain_.node().transport(); }
    // The transaction relayer; it accepts relayerCredentials() only.
    FakeRelayer& relayer() { return relayer_; }
    static RelayerCredentials relayerCredentials();
    FakeKalshi& kalshi() { return kalshi_; }
    FakePolymarketUS& polymarketUS() { return polymarketUS_; }
    FakeHTTPServer& newsSearch() { return news_.server(); }
    // Adds a news feed: a search whose query holds every one of `words` (lower case) gets `items`
    // after the fixture's feeds.
    void addNewsFeed(std::vector<std::string> words, std::vector<NewsItem> items);
    FakeHTTPServer& articles() { return articles_; }
    FakeSpotExchanges& spotExchanges() { return spot_; }
    FakeHTTPServer& ai() { return ai_; }
    // The model hub (Endpoints::modelHub): give it a file to serve at FakeHub::tinyPath.
    FakeHub& modelHub() { return hub_; }
    FakeHTTPServer& modelHubServer() { return hubServer_; }

    // The fixture text with its placeholders filled: "{{time:<seconds>}}" an ISO-8601 instant and
    // "{{epoch:<seconds>}}" whole seconds since 1970, both that far from `now`; "{{pages}}" the
    // article pages' base address.
    static std::string expand(std::string text, TimePoint now, const std::string& pagesBase);

    // The judgement a model of this world writes for one analysis prompt: one claim per headline
    // source (its bare headline quoted, its stance from the headline's words), a rules note
    // quoting the rules, a lean toward the side the claims favour.
    static Json judgementFor(const std::string& prompt);
    // Whether a prompt asks a follow-up question about an analysis rather than for a judgement.
    static bool isFollowUp(const std::string& prompt);
    // The answer a model of this world gives a follow-up, in the coach's shape: the question
    // repeated, and a point quoting the first eight words of each of the first two sources.
    static Json followUpAnswerFor(const std::string& prompt);

private:
    Json load(const std::string& name) const;
    void loadPolymarket();
    void loadNews();
    void loadArticles();
    void loadPictures();
    void loadSpot();
    void loadAI();
    FakeReply answerAI(const RecordedRequest& request);
    FakeReply answerOllama(const RecordedRequest& request);
    static Json contentFor(const std::string& prompt);
    AIMode modeFor(const std::string& prompt) const;

    std::filesystem::path folder_;
    TimePoint now_;
    FakeSleeper sleeper_;

    mutable std::mutex mutex_;
    bool broken_ = false;
    std::vector<std::pair<std::vector<std::string>, std::vector<NewsItem>>> feeds_;  // words -> items
    std::string artlist_;
    std::map<std::string, std::string> pages_;  // path -> html
    std::vector<std::pair<std::string, AIMode>> aiModes_;
    bool ollamaTags_ = true;
    bool ollamaChat_ = true;
    std::vector<std::shared_ptr<RequestHold>> holds_;  // every hold this world made

    FakePolymarket polymarket_;
    FakeClob clob_;
    FakeKalshi kalshi_;
    FakePolymarketUS polymarketUS_;
    FakeNewsSearch news_;
    FakeHTTPServer articles_;
    FakeSpotExchanges spot_;
    FakeHTTPServer ai_;
    FakeHTTPServer hubServer_;
    FakeHub hub_{hubServer_};
    FakeChain chain_;
    FakeRelayer relayer_{relayerCredentials()};
};

}  // namespace ondrika::testing
