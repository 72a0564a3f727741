// The constant tables of the headline filters.
#include "core/news/headline_filters.h"

namespace ondrika::NewsFocus {

const std::array<std::string_view, 12> monthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};

const LeagueTable& nba() {
    static const LeagueTable table = {
        {"Atlanta", "Hawks"},          {"Boston", "Celtics"},          {"Brooklyn", "Nets"},
        {"Charlotte", "Hornets"},      {"Chicago", "Bulls"},           {"Cleveland", "Cavaliers"},
        {"Dallas", "Mavericks"},       {"Denver", "Nuggets"},          {"Detroit", "Pistons"},
        {"Golden State", "Warriors"},  {"Houston", "Rockets"},         {"Indiana", "Pacers"},
        {"Los Angeles C", "Clippers"}, {"Los Angeles L", "Lakers"},    {"Memphis", "Grizzlies"},
        {"Miami", "Heat"},             {"Milwaukee", "Bucks"},         {"Minnesota", "Timberwolves"},
        {"New Orleans", "Pelicans"},   {"New York", "Knicks"},         {"Oklahoma City", "Thunder"},
        {"Orlando", "Magic"},          {"Philadelphia", "76ers"},      {"Phoenix", "Suns"},
        {"Portland", "Trail Blazers"}, {"Sacramento", "Kings"},        {"San Antonio", "Spurs"},
        {"Toronto", "Raptors"},        {"Utah", "Jazz"},               {"Washington", "Wizards"},
    };
    return table;
}

const LeagueTable& nfl() {
    static const LeagueTable table = {
        {"Arizona", "Cardinals"},      {"Atlanta", "Falcons"},         {"Baltimore", "Ravens"},
        {"Buffalo", "Bills"},          {"Carolina", "Panthers"},       {"Chicago", "Bears"},
        {"Cincinnati", "Bengals"},     {"Cleveland", "Browns"},        {"Dallas", "Cowboys"},
        {"Denver", "Broncos"},         {"Detroit", "Lions"},           {"Green Bay", "Packers"},
        {"Houston", "Texans"},         {"Indianapolis", "Colts"},      {"Jacksonville", "Jaguars"},
        {"Kansas City", "Chiefs"},     {"Las Vegas", "Raiders"},       {"Los Angeles C", "Chargers"},
        {"Los Angeles R", "Rams"},     {"Miami", "Dolphins"},          {"Minnesota", "Vikings"},
        {"New England", "Patriots"},   {"New Orleans", "Saints"},      {"New York G", "Giants"},
        {"New York J", "Jets"},        {"Philadelphia", "Eagles"},     {"Pittsburgh", "Steelers"},
        {"San Francisco", "49ers"},    {"Seattle", "Seahawks"},        {"Tampa Bay", "Buccaneers"},
        {"Tennessee", "Titans"},       {"Washington", "Commanders"},
    };
    return table;
}

// Outlets whose headlines about a coin are mostly price forecasts, not news.
const std::array<std::string_view, 13> predictionSites = {
    "coincodex",   "changelly", "coinpedia", "cryptopolitan", "coingape",          "ambcrypto",   "bitget",
    "mexc",        "btcc",      "watcher.guru", "captainaltcoin", "the coin republic", "crypto basic",
};

// Outlets that write about the Fed only as a driver of currency and metal prices.
const std::array<std::string_view, 21> fxSites = {
    "forex",    "fxstreet",   "fx street", "dailyfx",     "fxempire", "babypips",     "fxleaders",
    "fxopen",   "ig.com",     "oanda",     "xm.com",      "exness",   "fxpro",        "pepperstone",
    "admirals", "orbex",      "fxcm",      "litefinance", "tickmill", "fxdailyreport.com", "fxtm",
};

}  // namespace ondrika::NewsFocus
