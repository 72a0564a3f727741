/*
 * Checks the research sheet in two layers: the ResearchView rules, which turn text, markets and
 * pages into addresses, links and saved sources, and the ResearchSheet controller that applies
 * such rules over an application state. The rule tests are mostly tables of cases run against
 * made-up hosts, so each expected address shows which setting it was built from. The controller
 * tests follow its order of calls: a save opens with `beginSave` and closes with `pageRead` or
 * `pageFailed`, and an analysis runs from `analyse` until `busy` turns false. Pages saved through
 * the sheet belong to its market and feed the count on the analyse button.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include "app/presenters/research/research_rules.h"
#include "app/presenters/research/research_sheet.h"
#include "app/state/flow_world.h"
#include "core/news/news_service.h"
#include "core/util/text.h"
#include "core/util/web_address.h"

namespace ondrika {
namespace {

using testing::FlowWorld;
using testing::StateHarness;

// Each service gets a host of its own, so a link built from the wrong setting shows at once in its
// address. The names end in .example, which is reserved and belongs to no real site.
Endpoints researchHosts() {
    Endpoints endpoints;
    endpoints.webSearch = "https://search.example";
    endpoints.newsSearch = "https://news.example";
    endpoints.polymarketWeb = "https://pm.example";
    endpoints.polymarketUSWeb = "https://us.example";
    endpoints.kalshiWeb = "https://kalshi.example";
    return endpoints;
}

Market researchMarket(Venue venue, std::string details) {
    Market market;
    market.venue = venue;
    // The Kalshi id is in capitals on purpose: the market page link must carry it in small
    // letters. Polymarket's link is built from the slug instead, so the two fields hold clearly
    // different values.
    market.venueID = venue == Venue::kalshi ? "KXFED-26MAR" : "601201";
    market.slug = "fed-cuts-in-march";
    market.question = "Will the Fed cut rates in March?";
    market.details = std::move(details);
    market.outcomes = {{"Yes", 0.4, "tok-yes"}, {"No", 0.6, "tok-no"}};
    return market;
}

// The order is kept, so comparing the result checks the order of the links as well as which are
// there.
std::vector<std::string> titles(const std::vector<ResearchView::QuickLink>& links) {
    std::vector<std::string> names;
    for (const auto& link : links) names.push_back(link.title);
    return names;
}

// Text is trimmed, then taken as an address if it parses as http or https, then as a site if it
// has a dot and no space; the rest is searched for. A typed http scheme stays http, while a bare
// site gets https.
TEST(ResearchRules, TypedTextBecomesAnAddressOrASearch) {
    struct Case {
        const char* name;
        const char* text;
        const char* address;
    };
    const Case cases[] = {
        {"a dot and a space is a search", "fed minutes march. analysis",
         "https://search.example/?q=fed%20minutes%20march.%20analysis"},
        {"a dot and no space is a site", "federalreserve.gov/newsevents", "https://federalreserve.gov/newsevents"},
        {"a typed http address loads as typed", " \thttp://example.com/a?b=c\t ", "http://example.com/a?b=c"},
        {"a typed https address loads as typed", "https://example.com/", "https://example.com/"},
        {"an address that does not parse, with a space, is a search", "http://exa mple.com",
         "https://search.example/?q=http%3A%2F%2Fexa%20mple.com"},
        {"empty text searches for nothing", "", "https://search.example/?q="},
        {"only spaces and tabs search for nothing", " \t ", "https://search.example/?q="},
        {"words without a dot are a search", "rate cut odds", "https://search.example/?q=rate%20cut%20odds"},
        {"a file address is never loaded as typed", "file:///etc/passwd",
         "https://search.example/?q=file%3A%2F%2F%2Fetc%2Fpasswd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A search carries the trimmed text percent-encoded: a space becomes %20 and not a plus
        // sign, and the colon and slashes of a rejected address are encoded too, so they cannot
        // act as part of the search address.
        EXPECT_EQ(ResearchView::url(c.text, researchHosts()), c.address);
    }
}

// The US search needs three things at once: a Polymarket market, the US setting on, and a website
// known to be unreachable. An unknown reach is not the same as an unreachable one, so the empty
// optional gives the plain list.
TEST(ResearchRules, QuickLinksFollowTheVenueTheUSSettingAndTheWebsitesReach) {
    struct Case {
        const char* name;
        Venue venue;
        bool includeUS;
        std::optional<bool> reachable;
        std::vector<std::string> titles;
    };
    const std::vector<std::string> plain = {"Resolution source", "News", "Market page", "Web search"};
    const std::vector<std::string> withUS = {"Resolution source", "News", "Market page", "Search Polymarket US",
                                             "Web search"};
    const Case cases[] = {
        {"Polymarket, US on, website unreachable", Venue::polymarket, true, false, withUS},
        {"Polymarket, US on, reach unknown", Venue::polymarket, true, std::nullopt, plain},
        {"Polymarket, US on, website reachable", Venue::polymarket, true, true, plain},
        {"Polymarket, US off, website unreachable", Venue::polymarket, false, false, plain},
        {"Kalshi never offers the US search", Venue::kalshi, true, false, plain},
        {"another venue has no market page", Venue::other, true, false, {"Resolution source", "News", "Web search"}},
    };
    const Endpoints endpoints = researchHosts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full stop after the address ends the sentence, and the link expected below does not
        // have it.
        const Market market = researchMarket(c.venue, "Resolves per https://www.federalreserve.gov/fomc.htm.");
        const auto links = ResearchView::quickLinks(market, c.includeUS, c.reachable, endpoints);
        EXPECT_EQ(titles(links), c.titles);
        EXPECT_EQ(links.front().url, "https://www.federalreserve.gov/fomc.htm");
        // The web search takes the whole question, its question mark encoded as %3F, while the
        // news link takes only the search words drawn from it.
        EXPECT_EQ(links.back().url, "https://search.example/?q=Will%20the%20Fed%20cut%20rates%20in%20March%3F");
        // The news link is the news website's search page for the question's search words.
        const auto news = parseWebAddress(links[1].url);
        // The address is dereferenced on the next lines, so a failed parse has to stop the test
        // here.
        ASSERT_TRUE(news);
        EXPECT_EQ(news->host, "news.example");
        EXPECT_EQ(news->pathSegments, std::vector<std::string>{"search"});
        // The expected words come from NewsService itself, which ties the link to the app's own
        // news search: if the way of choosing words changes, both must change together.
        EXPECT_EQ(news->queryValue("q"), NewsService::query(market.question));
    }

    // Rules text without a link drops the resolution source, so every position moves up by one:
    // News is 0, the market page 1 and, for Polymarket, the US search 2.
    const auto kalshi = ResearchView::quickLinks(researchMarket(Venue::kalshi, ""), true, false, endpoints);
    EXPECT_EQ(kalshi[1].url, "https://kalshi.example/markets/kxfed-26mar");
    const auto us = ResearchView::quickLinks(researchMarket(Venue::polymarket, ""), true, false, endpoints);
    EXPECT_EQ(us[1].url, "https://pm.example/market/fed-cuts-in-march");
    EXPECT_EQ(parseWebAddress(us[2].url)->host, "us.example");
    EXPECT_EQ(parseWebAddress(us[2].url)->pathSegments, std::vector<std::string>{"search"});
}

// The sheet has three starting points in order: the link in the rules, the news search, and a web
// search for the question when it is handed no links at all.
TEST(ResearchRules, TheSheetOpensOnTheRulesLinkElseTheNewsSearch) {
    const Endpoints endpoints = researchHosts();
    const Market linked = researchMarket(Venue::polymarket, "See the data at https://bls.gov/cpi.htm for details.");
    EXPECT_EQ(ResearchView::firstAddress(ResearchView::quickLinks(linked, true, std::nullopt, endpoints), linked,
                                         endpoints),
              "https://bls.gov/cpi.htm");
    const Market bare = researchMarket(Venue::polymarket, "Resolves on the official announcement.");
    const std::string first =
        ResearchView::firstAddress(ResearchView::quickLinks(bare, true, std::nullopt, endpoints), bare, endpoints);
    EXPECT_EQ(parseWebAddress(first)->host, "news.example");
    // An empty list is passed directly to reach the last fallback, since the lists built above
    // have a news link whatever the rules say.
    EXPECT_EQ(ResearchView::firstAddress({}, bare, endpoints),
              "https://search.example/?q=Will%20the%20Fed%20cut%20rates%20in%20March%3F");
}

TEST(ResearchRules, TheResolutionSourceIsTheFirstLinkInMessyRulesText) {
    struct Case {
        const char* name;
        const char* rules;
        std::optional<std::string> link;
    };
    // A scheme that is present is kept as written, capitals included. A bare host counts as a full
    // link, so sos.ohio.gov wins over the https address after it, whereas "2.0" and "U.S." must
    // not pass for hosts.
    const Case cases[] = {
        {"a bare www host in brackets", "Source: (see www.census.gov/data), updated daily.",
         "https://www.census.gov/data"},
        {"a link in angle brackets before a semicolon", "per the BLS <https://bls.gov/cpi.htm>; else AP.",
         "https://bls.gov/cpi.htm"},
        {"an upper-case scheme", "Official site: HTTPS://Example.com/x.", "HTTPS://Example.com/x"},
        {"a scheme-less host before a second link", "Check sos.ohio.gov/results and https://second.example",
         "https://sos.ohio.gov/results"},
        {"a link glued to a line break", "Rules:\nhttps://ap.org/elections\nEnd.", "https://ap.org/elections"},
        {"versions and initials are not hosts", "Per version 2.0 of the U.S. rules, no site.", std::nullopt},
        {"empty rules", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto links = ResearchView::quickLinks(researchMarket(Venue::other, c.rules), false, std::nullopt,
                                                    researchHosts());
        // The link is optional in the list, so its absence shows as News in first place and not as
        // an entry with an empty address.
        if (c.link) {
            ASSERT_EQ(links.front().title, "Resolution source");
            EXPECT_EQ(links.front().url, *c.link);
        } else {
            EXPECT_EQ(links.front().title, "News");
        }
    }
}

TEST(ResearchRules, ThePaneLoadsOnlyWebAddresses) {
    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/page", true},
        {"https://example.com/a?b=c", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"file:///etc/passwd", false},
        {"data:text/html,<b>hi</b>", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"ftp://example.com/file", false},
        {"about:blank", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(ResearchView::allowsNavigation(c.address), c.allowed);
    }
}

TEST(ResearchRules, APageIsSavedByItsUserPerceivedCharacters) {
    // The time is passed in and fixed, so the test can require it as the saved source's date.
    const TimePoint now = testing::at("2026-03-10T12:00:00Z");
    // One family emoji is many code points but one character.
    std::string family;
    // Each family is three emoji joined by two zero-width joiners: 5 code points and 18 bytes in
    // UTF-8. The 200 of them make 3,600 bytes but only 200 characters, exactly the least that may
    // be saved.
    for (int i = 0; i < 200; ++i) family += "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    struct Case {
        const char* name;
        std::string title;
        std::string text;
        const char* address;
        std::optional<std::size_t> kept;  // none: refused
        const char* message;
        const char* savedTitle;
    };
    // The cases sit on both sides of the lower limit, 199 and 200 characters, and well over the
    // upper one, where the text is cut to 12,000 and still saved.
    const Case cases[] = {
        {"199 characters are refused", "Short", std::string(199, 'a'), "https://a.example/x", std::nullopt,
         "This page has almost no readable text. Try the article itself.", ""},
        {"200 characters are saved", "Enough", std::string(200, 'a'), "https://a.example/x", 200,
         "Saved 200 characters from a.example.", "a.example: Enough"},
        {"20,000 characters keep their first 12,000", "Long", std::string(20'000, 'b'), "http://127.0.0.1:9/long",
         12'000, "Saved 12,000 characters from 127.0.0.1.", "127.0.0.1: Long"},
        {"a page with no title", "", std::string(300, 'c'), "https://news.example/story", 300,
         "Saved 300 characters from news.example.", "news.example: "},
        {"characters, not bytes", "Family", family, "https://a.example/f", 200, "Saved 200 characters from a.example.",
         "a.example: Family"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto save = ResearchView::pageSource(c.title, c.text, c.address, now);
        EXPECT_EQ(save.message, c.message);
        // Both must be present or both absent. Without this stop, a page wrongly refused would
        // skip the checks below, and one wrongly saved would have no count to compare with.
        ASSERT_EQ(save.source.has_value(), c.kept.has_value());
        if (!save.source) continue;
        EXPECT_EQ(save.source->kind, Source::Kind::page);
        EXPECT_EQ(save.source->id, 0);
        EXPECT_EQ(save.source->title, c.savedTitle);
        EXPECT_EQ(Text::graphemeCount(save.source->text), *c.kept);
        // The saved text must be the unchanged beginning of the page. The size here is in bytes,
        // which suits `substr`, while the count above is in characters.
        EXPECT_EQ(save.source->text, c.text.substr(0, save.source->text.size()));
        EXPECT_EQ(save.source->url, c.address);
        EXPECT_EQ(save.source->publishedAt, now);
        // Among the cases only 12,000 needs a thousands separator; the others are below 1,000,
        // where plain digits are the same text.
        EXPECT_EQ(ResearchView::savedLine(*save.source),
                  *c.kept == 12'000 ? "12,000 characters saved" : std::to_string(*c.kept) + " characters saved");
    }
}

// Only 1 takes the singular, 0 takes the plural, and a running analysis hides the count
// altogether.
TEST(ResearchRules, TheAnalyseButtonCountsThePages) {
    EXPECT_EQ(ResearchView::analyseTitle(0, false), "Analyse again with 0 pages");
    EXPECT_EQ(ResearchView::analyseTitle(1, false), "Analyse again with 1 page");
    EXPECT_EQ(ResearchView::analyseTitle(2, false), "Analyse again with 2 pages");
    EXPECT_EQ(ResearchView::analyseTitle(2, true), "Analysing…");
}

// ---- The sheet's controller over a real state

QVariantList pageAnswer(const std::string& title, std::size_t characters) {
    // Builds the answer `pageRead` accepts: a list of exactly two strings, the title and then the
    // text. The filler is a plain letter, so the number asked for is also the number of characters
    // counted.
    return {QString::fromStdString(title), QString(static_cast<int>(characters), QLatin1Char('x'))};
}

TEST(ResearchRules, SavingTheSameAddressTwiceSaysSoAndKeepsOneRow) {
    StateHarness harness;
    // The sheet is given the address of this state, so the state is declared before it and
    // destroyed after it.
    AppState state(harness.options());
    ResearchSheet sheet;
    sheet.setState(&state);
    sheet.setMarket(researchMarket(Venue::polymarket, ""));
    const QUrl page(QStringLiteral("https://a.example/story"));

    ASSERT_TRUE(sheet.beginSave());
    sheet.pageRead(pageAnswer("Story", 500), page);
    EXPECT_EQ(sheet.message(), "Saved 500 characters from a.example.");
    // The first answer ended its save, so a new one has to be opened before the sheet is given
    // another page.
    ASSERT_TRUE(sheet.beginSave());
    sheet.pageRead(pageAnswer("Story, edited", 800), page);
    // The address decides what is a duplicate, not the title or the text, both of which differ
    // here. The first version stays: the row still says 500 characters, not 800.
    EXPECT_EQ(sheet.message(), "Already saved.");
    ASSERT_EQ(sheet.saved().size(), 1);
    EXPECT_EQ(sheet.saved().front().toMap().value("title").toString(), "a.example: Story");
    EXPECT_EQ(sheet.saved().front().toMap().value("line").toString(), "500 characters saved");
    EXPECT_EQ(sheet.analyseTitle(), "Analyse again with 1 page");
}

// `beginSave` works as a lock: it returns true only to the caller that may go on to read the page.
// Both ways of ending a save must release it, or one failed page would block saving for good.
TEST(ResearchRules, ASecondSaveCannotStartWhileOneRuns) {
    StateHarness harness;
    AppState state(harness.options());
    ResearchSheet sheet;
    sheet.setState(&state);
    sheet.setMarket(researchMarket(Venue::polymarket, ""));

    EXPECT_TRUE(sheet.beginSave());
    EXPECT_TRUE(sheet.saving());
    EXPECT_FALSE(sheet.beginSave());
    sheet.pageRead(pageAnswer("Story", 300), QUrl(QStringLiteral("https://a.example/1")));
    EXPECT_FALSE(sheet.saving());
    EXPECT_TRUE(sheet.beginSave());
    sheet.pageFailed(QStringLiteral("The page went away."));
    EXPECT_FALSE(sheet.saving());
    EXPECT_EQ(sheet.message(), "Couldn't read this page: The page went away.");
    // The failed save adds nothing and takes nothing away: the page saved before it is still the
    // only row.
    EXPECT_EQ(sheet.saved().size(), 1);
}

TEST(ResearchRules, AnAnswerThatIsNotATitleAndATextSavesNothing) {
    struct Case {
        const char* name;
        QVariant answer;
        QUrl address;
    };
    const QUrl page(QStringLiteral("https://a.example/story"));
    // At 300 characters the text is long enough to be saved, so a refusal can come only from the
    // shape of the answer or the missing address.
    const QString text(300, QLatin1Char('x'));
    // The number matters because a QVariant holding 42 would convert to a string if asked. The
    // sheet has to look at the type it was given and not at what it could be turned into.
    const Case cases[] = {
        {"nothing", QVariant(), page},
        {"one string", QVariant(text), page},
        {"three strings", QVariantList{QString("T"), text, QString("more")}, page},
        {"a number for the text", QVariantList{QString("T"), 42}, page},
        {"a map", QVariantMap{{"title", "T"}, {"text", text}}, page},
        {"no address", QVariantList{QString("T"), text}, QUrl()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case keeps a page saved by mistake in one from showing up in the
        // next.
        StateHarness harness;
        AppState state(harness.options());
        ResearchSheet sheet;
        sheet.setState(&state);
        sheet.setMarket(researchMarket(Venue::polymarket, ""));
        ASSERT_TRUE(sheet.beginSave());
        sheet.pageRead(c.answer, c.address);
        EXPECT_EQ(sheet.message(), "Couldn't read this page: The page's text could not be parsed.");
        EXPECT_TRUE(sheet.saved().isEmpty());
        // A malformed answer also ends the save, so the user can try again.
        EXPECT_FALSE(sheet.saving());
    }
}

TEST(ResearchRules, RemovingARowRemovesEverySourceWithItsAddress) {
    StateHarness harness;
    AppState state(harness.options());
    const Market market = researchMarket(Venue::polymarket, "");
    Source first;
    first.kind = Source::Kind::page;
    first.title = "a: one";
    first.text = "one";
    first.url = "https://a.example/1";
    Source copy = first;
    // The copy has a title of its own but the same address as the first, so the removal below can
    // find both only by the address.
    copy.title = "a: copy";
    Source other = first;
    other.url = "https://a.example/2";
    // The sources go straight into the state because the sheet would turn down the second one with
    // the same address. They are stored under the market's id, which is how the sheet finds them.
    state.setResearch({{market.id(), {first, other, copy}}});
    ResearchSheet sheet;
    sheet.setState(&state);
    sheet.setMarket(market);
    ASSERT_EQ(sheet.saved().size(), 3);

    // Row 2 is the copy. Removing it also takes row 0, which has the same address, and leaves only
    // the one that sat between them.
    sheet.remove(2);
    ASSERT_EQ(sheet.saved().size(), 1);
    EXPECT_EQ(sheet.saved().front().toMap().value("url").toString(), "https://a.example/2");
    sheet.remove(5);  // a row that is gone by now changes nothing
    EXPECT_EQ(sheet.saved().size(), 1);
}

TEST(ResearchRules, AFailedAnalysisShowsItsErrorAndMarksTheEarlierResult) {
    FlowWorld flow;
    const std::optional<Market> market = flow.state->polymarket().market("will-marta-quell-win-the-ohio-senate-race");
    ASSERT_TRUE(market);
    ResearchSheet sheet;
    sheet.setState(flow.state.get());
    sheet.setMarket(*market);

    sheet.analyse();
    // The analysis goes on after `analyse` returns, so the sheet has to be busy at once. The wait
    // below relies on this: if busy were set later, it would end before any result was there.
    EXPECT_TRUE(sheet.busy());
    EXPECT_EQ(sheet.analyseTitle(), "Analysing…");
    ASSERT_TRUE(FlowWorld::until([&] { return !sheet.busy(); }));
    ASSERT_TRUE(sheet.resultReport());
    // The id is copied to tell later whether the report on screen is still this one or a new one.
    const std::string first = sheet.resultReport()->id;
    EXPECT_TRUE(sheet.error().isEmpty());
    EXPECT_TRUE(sheet.resultNote().isEmpty());

    // The analyst's key cannot be read: the analysis throws before it starts.
    flow.change([](AppSettings& settings) { settings.provider = AIProviderChoice::claude; });
    // Both changes are needed for the failure: a provider that needs a key, and a store that
    // cannot read it.
    flow.harness.secrets->failReads = true;
    sheet.analyse();
    ASSERT_TRUE(FlowWorld::until([&] { return !sheet.busy(); }));
    EXPECT_EQ(sheet.error(), "No system keyring is available");
    ASSERT_TRUE(sheet.resultReport());
    // The failure must not clear the earlier report. It stays beside the error, and the note says
    // that it is not the outcome of the latest run.
    EXPECT_EQ(sheet.resultReport()->id, first);
    EXPECT_EQ(sheet.resultNote(), "The report below is from an earlier analysis.");
    // The title is back to its count once the run is over, even after a failure, so the analysis
    // can be started again. The count is 0 because this test saves no page.
    EXPECT_EQ(sheet.analyseTitle(), "Analyse again with 0 pages");

    // A later success clears both.
    flow.harness.secrets->failReads = false;
    flow.change([&](AppSettings& settings) { settings.provider = AIProviderChoice::localServer; });
    sheet.analyse();
    ASSERT_TRUE(FlowWorld::until([&] { return !sheet.busy(); }));
    EXPECT_TRUE(sheet.error().isEmpty());
    EXPECT_TRUE(sheet.resultNote().isEmpty());
    // A different id shows that the report was really replaced and that the note did not just
    // vanish from above the old one.
    EXPECT_NE(sheet.resultReport()->id, first);
}

// The sheet does not stop the page itself: it emits `stopLoading` and leaves that to whoever shows
// the page. No state or market is set, so the timeout works without them.
TEST(ResearchRules, AStalledLoadIsStoppedAtTheTimeout) {
    ResearchSheet sheet;
    sheet.setLoadTimeout(20);
    int stops = 0;
    QObject::connect(&sheet, &ResearchSheet::stopLoading, [&] { ++stops; });
    sheet.loadStarted();
    sheet.loadEnded();  // a load that ends in time is left alone
    sheet.loadStarted();
    ASSERT_TRUE(FlowWorld::until([&] { return stops > 0; }));
    // Two loads were started but only the second was left hanging, so one request to stop is
    // expected.
    EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace ondrika
