// The news work of one analysis on one core: reading four feeds of 40 headlines, choosing among
// them for a sharply moved market (filters, rivals, ranking), and cutting excerpts from the four
// article pages an analysis reads at most, of up to 3 MB. The goal: all the news work of an
// analysis within the 50 ms of CPU that a whole analysis may take (the network time is not
// counted), even when its pages are the worst it can meet: one of 2.9 MB with no paragraph on the
// topic, and one of 3 MB of "<" inside a paragraph. The baseline is one plain pass over the same
// page bytes, the floor of any reader.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/matching/market_matcher.h"
#include "core/news/article_reader.h"
#include "core/news/news_focus.h"
#include "core/news/rss_parser.h"
#include "core/util/zoned_time.h"
#include "median_time.h"
#include "run_then_print.h"

namespace {

using namespace ondrika;
using namespace std::chrono_literals;

const TimePoint now = std::chrono::sys_days(std::chrono::year{2026} / 3 / 11) + 14h;
constexpr double goalMilliseconds = 50;

Market electionMarket() {
    Market market;
    market.question = "Will Marta Quell win the Zorvia presidential election?";
    market.eventTitle = "Zorvia presidential election";
    market.details = "This market resolves to Yes if Marta Quell is declared the winner of the 2026 Zorvia presidential "
                     "election by the national electoral commission. Otherwise it resolves to No.";
    market.outcomes = {{"Yes", 0.42, "1"}, {"No", 0.58, "2"}};
    return market;
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// A feed of 40 headlines shaped like the news search's: on-topic stories, rivals' names,
// near-duplicates from many outlets, a few posts from social sites and off-topic items.
std::string feed(int seed, std::chrono::hours age) {
    static constexpr std::array subjects = {"Marta Quell", "Quell", "Zorvia", "Quell campaign", "Zorvia's election board"};
    static constexpr std::array verbs = {"leads", "trails", "courts voters in", "rejects claims from", "meets",
                                         "warns", "gains on", "debates"};
    static constexpr std::array objects = {"Dana Ortiz", "Ivo Brandt", "the north", "rural voters", "Valdora",
                                           "the unions", "her critics", "young voters"};
    static constexpr std::array outlets = {"Wire", "Ledger", "Post", "Herald", "Gazette", "Tribune", "Courier",
                                           "Sentinel", "X", "Daily Zorvian", "Observer", "Times"};
    std::string text =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/"><channel><generator>NFE/5.0</generator><title>Search - Google News</title><link>https://news.google.com/search</link><language>en-US</language><description>Google News</description>)";
    for (int i = 0; i < 40; ++i) {
        const int k = seed * 41 + i * 7;
        std::string title = i % 9 == 8 ? std::string("Weather turns cold across the region as storms approach")
                                       : std::string(subjects[k % subjects.size()]) + " " + verbs[(k / 3) % verbs.size()] +
                                             " " + objects[(k / 5) % objects.size()] + " ahead of runoff vote";
        const std::string outlet = outlets[(k / 2) % outlets.size()];
        const std::string link = "https://news.google.com/rss/articles/CBMi" + std::to_string(seed) + "x" + std::to_string(i);
        const TimePoint published = now - age + std::chrono::minutes(i * 17);
        text += "<item><title>" + xmlEscaped(title + " - " + outlet) + "</title><link>" + link +
                "</link><guid isPermaLink=\"false\">" + link + "</guid><pubDate>" +
                *ZonedTime::format(published, "EEE, dd MMM yyyy HH:mm:ss 'GMT'", "en_US_POSIX", "UTC") +
                "</pubDate><description>" + xmlEscaped("<a href=\"" + link + "\">" + title + "</a>") +
                "</description><source url=\"https://outlet.example\">" + outlet + "</source></item>";
    }
    return text + "</channel></rss>";
}

const std::array<std::string, 4>& feeds() {  // week, two days, last day, the rival's day
    static const std::array<std::string, 4> all = {feed(1, 150h), feed(2, 40h), feed(3, 20h), feed(4, 12h)};
    return all;
}

NewsFocus::Found parsedFeeds() {
    NewsFocus::Found found;
    found.week = RSSParser::parse(feeds()[0]);
    found.twoDays = RSSParser::parse(feeds()[1]);
    found.lastDay = RSSParser::parse(feeds()[2]);
    found.rival = RSSParser::parse(feeds()[3]);
    return found;
}

MarketFacts burstFacts() {
    MarketFacts facts;
    facts.move24h = 0.12;
    facts.burstFrom = 0.30;
    facts.burstTo = 0.42;
    facts.burstStart = now - 6h;
    return facts;
}

// An article page of about `size` bytes shaped like a publisher's: an inline state script, a
// navigation of links, 25 paragraphs of which a third are on the market's topic, promotions and
// a footer. Pages are mostly markup; a large one is padded with promotion paragraphs, the
// costliest content for the excerpt (every one is cleaned and read).
std::string articlePage(std::size_t size) {
    std::string page = "<html><head><script>window.__STATE__ = {";
    for (int i = 0; page.size() < size / 2; ++i) page += "\"story" + std::to_string(i) + "\": {\"id\": " + std::to_string(i) + ", \"kind\": \"teaser\"}, ";
    page += "};</script></head><body><nav><ul>";
    for (int i = 0; i < 100; ++i) page += "<li><a href=\"/section/" + std::to_string(i) + "\">Section " + std::to_string(i) + "</a></li>";
    page += "</ul></nav><article><h1>Quell widens lead</h1>";
    for (int i = 0; i < 25; ++i) {
        page += i % 3 == 0 ? "<p>Marta Quell widened her lead over Dana Ortiz in the Zorvia presidential race, a poll "
                             "showed on Wednesday, as turnout forecasts rose ahead of the runoff vote.</p>\n"
                           : "<p class=\"body\">Analysts said the figures, gathered over three days by telephone and "
                             "online, carried a margin of error of <b>three points</b> either way.</p>\n";
    }
    page += "</article>";
    const std::string promotion = "<div class=\"promo\"><p class=\"c\">Sign up for our newsletter and get the day's "
                                  "top stories in your inbox every <a href=\"/nl\">morning</a>.</p></div>\n";
    while (page.size() + 200 < size) page += promotion;
    return page + "<footer><p>&copy; 2026 Example Wire. All rights reserved.</p></footer></body></html>";
}

const std::set<std::string>& keywords() {
    static const std::set<std::string> words = [] {
        std::set<std::string> set = MarketMatcher::tokens(electionMarket().question);
        for (const auto& word : NewsService::generic()) set.erase(word);
        return set;
    }();
    return words;
}

void readFourFeeds(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& text : feeds()) benchmark::DoNotOptimize(RSSParser::parse(text));
    }
    state.SetItemsProcessed(state.iterations() * 160);
}
BENCHMARK(readFourFeeds)->Unit(benchmark::kMicrosecond);

void chooseForASharpMarket(benchmark::State& state) {
    const Market market = electionMarket();
    const auto found = parsedFeeds();
    const std::optional<MarketFacts> facts = burstFacts();
    for (auto _ : state) {
        const auto names = NewsFocus::rivalNames(market, found);
        benchmark::DoNotOptimize(NewsFocus::rank(market, 12, true, facts, now, found, names));
    }
}
BENCHMARK(chooseForASharpMarket)->Unit(benchmark::kMicrosecond);

void chooseForACalmMarket(benchmark::State& state) {
    const Market market = electionMarket();
    const auto found = parsedFeeds();
    for (auto _ : state) benchmark::DoNotOptimize(NewsFocus::rank(market, 12, false, std::nullopt, now, found, {}));
}
BENCHMARK(chooseForACalmMarket)->Unit(benchmark::kMicrosecond);

void excerptOfAPage(benchmark::State& state) {
    const std::string page = articlePage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ArticleReader::excerpt(page, keywords(), ArticleReader::excerptLength));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(excerptOfAPage)->Arg(150'000)->Arg(2'900'000)->Unit(benchmark::kMillisecond);

// A page with no paragraph on the topic: every paragraph is read to the end.
std::string offTopicPage(std::size_t size) {
    std::string page = articlePage(size);
    for (std::size_t at = page.find("Marta Quell"); at != std::string::npos; at = page.find("Marta Quell", at)) {
        page.replace(at, 11, "The council");
    }
    for (std::size_t at = page.find("Zorvia"); at != std::string::npos; at = page.find("Zorvia", at)) {
        page.replace(at, 6, "Velland");
    }
    return page;
}

// The largest page the reader takes (one byte under 3,000,000), one paragraph of "<" signs: every
// one opens a tag that never closes.
std::string hostilePage() {
    const std::string open = "<p>", close = "</p>";
    return open + std::string(ArticleReaderLimits{}.maxPageBytes - open.size() - close.size(), '<') + close;
}

void excerptOfAnOffTopicPage(benchmark::State& state) {
    const std::string page = offTopicPage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ArticleReader::excerpt(page, keywords(), ArticleReader::excerptLength));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(excerptOfAnOffTopicPage)->Arg(150'000)->Arg(2'900'000)->Unit(benchmark::kMillisecond);

void excerptOfAHostilePage(benchmark::State& state) {
    const std::string page = hostilePage();
    for (auto _ : state) benchmark::DoNotOptimize(ArticleReader::excerpt(page, keywords(), ArticleReader::excerptLength));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(excerptOfAHostilePage)->Unit(benchmark::kMillisecond);

// The whole news work of one sharp analysis against the goal: four feeds read, the headlines
// chosen, and four excerpts cut: two from pages of a usual size (150 KB), one from the off-topic
// 2.9 MB page and one from the hostile 3 MB page. Each part is shown too.
void printAgainstTheGoal() {
    const Market market = electionMarket();
    const std::optional<MarketFacts> facts = burstFacts();
    const std::string usual = articlePage(150'000);
    const std::string offTopic = offTopicPage(2'900'000);
    const std::string hostile = hostilePage();
    const auto choose = [&] {
        NewsFocus::Found found;
        found.week = RSSParser::parse(feeds()[0]);
        found.twoDays = RSSParser::parse(feeds()[1]);
        found.lastDay = RSSParser::parse(feeds()[2]);
        const auto names = NewsFocus::rivalNames(market, found);
        found.rival = RSSParser::parse(feeds()[3]);
        benchmark::DoNotOptimize(NewsFocus::rank(market, 12, true, facts, now, found, names));
    };
    const auto cut = [&](const std::string& page) {
        return [&] { benchmark::DoNotOptimize(ArticleReader::excerpt(page, keywords(), ArticleReader::excerptLength)); };
    };
    const double feedsAndChoice = bench::medianMilliseconds(choose);
    const double usualPage = bench::medianMilliseconds(cut(usual));
    const double offTopicMs = bench::medianMilliseconds(cut(offTopic));
    const double hostileMs = bench::medianMilliseconds(cut(hostile));
    const double whole = bench::medianMilliseconds([&] {
        choose();
        cut(usual)();
        cut(usual)();
        cut(offTopic)();
        cut(hostile)();
    });
    const double plain = bench::medianMilliseconds([&] {
        for (const std::string* page : {&usual, &usual, &offTopic, &hostile}) {
            benchmark::DoNotOptimize(std::count(page->begin(), page->end(), '<'));
        }
    });
    std::printf("news: four feeds read and the headlines chosen %.2f ms; one excerpt of a usual 150 KB page %.2f ms, "
                "of the off-topic 2.9 MB page %.2f ms, of the hostile 3 MB page %.2f ms\n",
                feedsAndChoice, usualPage, offTopicMs, hostileMs);
    std::printf("news: the news work of one sharp analysis with the worst pages: %.2f ms (median); goal within the "
                "analysis's %.0f ms (%s, %.0f%% of it)\n",
                whole, goalMilliseconds, whole <= goalMilliseconds ? "met" : "NOT met", whole / goalMilliseconds * 100);
    std::printf("news: baseline, one plain pass over the same four pages' bytes: %.2f ms; the news work is %.0fx it\n",
                plain, whole / plain);
}

}  // namespace

int main(int argc, char** argv) { return ondrika::bench::runThenPrint(argc, argv, printAgainstTheGoal); }
