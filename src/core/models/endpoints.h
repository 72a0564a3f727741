#pragma once

#include <filesystem>
#include <string>

#include "core/util/json.h"

namespace ondrika {

// The base address of every outside service and website. Defaults are the real hosts; nothing
// else in the code names a host. Tests point them at loopback servers, and the application reads
// overrides from the JSON file named by ONDRIKA_ENDPOINTS ({"polymarketGamma": "http://127.0.0.1:8123"}).
struct Endpoints {
    // Polymarket
    std::string polymarketGamma = "https://gamma-api.polymarket.com";   // market data
    std::string polymarketData = "https://data-api.polymarket.com/v2";  // trades, positions, leaderboard
    std::string polymarketClob = "https://clob.polymarket.com";         // order book and price history
    std::string polymarketWeb = "https://polymarket.com";
    std::string polymarketRelayer = "https://relayer-v2.polymarket.com";  // gas-free transactions
    // Kalshi
    std::string kalshiAPI = "https://api.elections.kalshi.com/trade-api/v2";
    std::string kalshiWeb = "https://kalshi.com";
    // Polymarket US
    std::string polymarketUSGateway = "https://gateway.polymarket.us";
    std::string polymarketUSWeb = "https://polymarket.us";
    // Polygon JSON-RPC 2.0 (chain 137): the public endpoint the "Polygon RPC address" setting starts from
    std::string polygonRPC = "https://polygon-rpc.com";
    // News
    std::string newsSearch = "https://news.google.com";          // headline search, "/rss/search"
    std::string articleSearch = "https://api.gdeltproject.org";  // article search, "/api/v2/doc/doc"
    // The web search of the research browser: its root path with the query key "q". A search
    // engine that keeps no profile of its users, as the browser keeps none either.
    std::string webSearch = "https://duckduckgo.com";
    // Article pages come from whatever address a search names, and only from the public internet.
    // A base address here (a loopback test server) is the one local server they may come from;
    // empty, the default, allows none.
    std::string localArticlePages;
    // The Doz typed-decision service (the user's own key)
    std::string dozAPI = "https://api.deravaze.com";
    // AI back-ends: a local Ollama server, and Anthropic's Messages API (the user's own key)
    std::string ollama = "http://127.0.0.1:11434";
    std::string anthropicAPI = "https://api.anthropic.com";
    // Crypto spot prices and hourly candles
    std::string binanceAPI = "https://api.binance.com";
    std::string coinbaseAPI = "https://api.coinbase.com";
    // The public model hub the built-in AI's model files are downloaded from
    std::string modelHub = "https://huggingface.co";
    // The Polygon block explorer a collection's transaction is linked to ("/tx/<hash>")
    std::string blockExplorer = "https://polygonscan.com";

    friend bool operator==(const Endpoints&, const Endpoints&) = default;

    // Overrides the named services from a JSON object of name -> base address; unknown names,
    // values that are not http(s) addresses and plain http to another computer than this one
    // throw Error naming them.
    static Endpoints withOverrides(JsonView overrides);
    static Endpoints withOverrides(JsonView overrides, Endpoints base);
    // The defaults with the overrides of the file named by ONDRIKA_ENDPOINTS, when it is set.
    static Endpoints fromEnvironment();
};

}  // namespace ondrika
