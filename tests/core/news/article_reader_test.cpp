/*
 * Checks how headlines become page excerpts, from the text functions up to whole runs against two
 * fake HTTP servers. Pure tests cover the search terms, the cleaning of HTML and the choice of
 * paragraphs; the pacer's tests cover the spacing of searches and the rest after a refusal. The
 * last group joins them: one server answers the search, the hits' titles are matched to the
 * headlines, and the other server gives the matched pages. Spacing and rests run on a fake clock
 * that the fake sleeper moves, while the network time limits run on real time.
 */
#include "core/news/article_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <type_traits>

#include "core/news/rss_parser.h"
#include "core/util/regex.h"
#include "core/util/text.h"
#include "support/fake_http_server.h"
#include "support/fake_news.h"
#include "support/fakes.h"
#include "support/fixtures.h"
#include "support/request_hold.h"
#include "support/thrown.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::at;
using testing::FakeClock;
using testing::FakeHTTPServer;
using testing::FakeReply;
using testing::FakeSleeper;
using testing::fixtureText;
using testing::headline;
using namespace std::chrono_literals;

constexpr const char* kSearchPath = "/api/v2/doc/doc";
// The only search term this question yields is "Fed", as the query checked in the excerpt test
// shows.
constexpr const char* kQuestion = "Will the Fed cut interest rates in March?";

// Every pause of the sleeper moves the clock on by as much.
class PacedTest : public ::testing::Test {
protected:
    // The hook reads the pause from the end of the sleeper's list, so it relies on the sleeper
    // recording a pause before it calls onSleep.
    PacedTest() {
        sleeper.onSleep = [this] { clock.advance(Seconds(sleeper.pauses().back())); };
    }
    FakeClock clock{at("2026-03-11T14:00:00Z")};
    FakeSleeper sleeper;
    // Declared after the clock and the sleeper because it is built from them and members are built
    // in the order of their declaration. It is shared by all readers of a test, so spacing and
    // rests carry over from one reader() call to the next.
    ArticlePacer pacer{clock, sleeper};
};

class ArticleReaderTest : public PacedTest {
protected:
    // Each call makes a new reader over the fixture's pacer. The pages server runs on this
    // computer, and its pages are read only when localArticlePages names it; with
    // allowLoopbackPages false that address stays unset.
    ArticleReader reader(bool allowLoopbackPages = true, ArticleReader::Limits limits = {}) {
        Endpoints endpoints;
        endpoints.articleSearch = search.baseURL();
        if (allowLoopbackPages) endpoints.localArticlePages = pages.baseURL();
        return ArticleReader(endpoints, pacer, limits);
    }
    // The recorded search reply, its article addresses pointing at the pages server.
    std::string artlist() const {
        std::string text = fixtureText("news/artlist.json");
        // The marker is 9 characters long, the count replaced below. The search goes on from the
        // start of the inserted address, which holds no marker itself, so the loop ends.
        for (auto at = text.find("{{pages}}"); at != std::string::npos; at = text.find("{{pages}}", at)) {
            text.replace(at, 9, pages.baseURL());
        }
        return text;
    }
    // Builds a search reply from pairs of address and title. The hits keep the order of the pairs,
    // which matters to tests where two hits fit one headline.
    static std::string articleJSON(const std::vector<std::pair<std::string, std::string>>& hits) {
        Json articles = Json::array();
        for (const auto& [url, title] : hits) articles.push_back({{"url", url}, {"title", title}, {"language", "English"}});
        return Json{{"articles", articles}}.dump();
    }

    FakeHTTPServer search;
    FakeHTTPServer pages;
};

// ---- search terms and page text ------------------------------------------------------------

TEST(ArticleReaderSearchTerms, TakeUpToThreeCapitalisedWords) {
    struct Case {
        const char* question;
        const char* terms;
    };
    // The dot that ends "U.S." is trimmed while the inner one stays. A fourth name is dropped:
    // "Marta Quell, Ivo Brandt" gives Marta, Quell and Ivo. Opening words such as Who and Is give
    // no term, and neither do December and Q3.
    const Case cases[] = {
        {"Who will win the 2026 U.S. Senate race in Ohio?", "U.S Senate Ohio"},
        {"Will Bitcoin hit $100k by December 31?", "Bitcoin"},
        {"Will Marta Quell, Ivo Brandt or Dana Ortiz win?", "Marta Quell Ivo"},
        {"Will Nova, the favourite, beat (Orbit)?", "Nova"},  // punctuation trimmed; a bracket is no capital
        {"will rates fall in march?", "rates fall"},  // none left: the headline search text
        {"Is Q3 GDP growth above $2T?", "GDP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(ArticleReader::searchTerms(c.question), c.terms);
    }
}

TEST(ArticleReaderClean, RemovesTagsAndReplacesEntities) {
    struct Case {
        const char* html;
        const char* text;
    };
    // Tags go first, then named references, then numeric ones, then white space. That order
    // explains "&amp;quot;": it becomes "&quot;" and then a quotation mark. A well-formed number
    // that names no character vanishes, as D800 (a surrogate) and 99999999999 (too large) do,
    // whereas text that is no reference at all stays: a capital X, no digits, or no semicolon.
    const Case cases[] = {
        {"Fed&rsquo;s &#8220;pause&#x201D;", "Fed\u2019s \u201Cpause\u201D"},
        {"a&#xD800;b&#99999999999;c", "abc"},
        {"&#X41; stays", "&#X41; stays"},
        {"&#1a; is no decimal number", "is no decimal number"},
        {"&amp;quot; twice", "\" twice"},
        {"<b>bold</b> and <a href=\"x\">link</a>", "bold and link"},
        {"  spread\n\tover &nbsp; lines  ", "spread over lines"},
        {"&mdash;&ndash;&hellip;&lsquo;&ldquo;&rdquo;&#39;&#039;", "\u2014\u2013\u2026\u2018\u201C\u201D''"},
        {"&#x1F600; &#65;", "\U0001F600 A"},
        {"<> stays, a < b > c loses its middle", "<> stays, a c loses its middle"},
        {"1 < 2 holds no tag", "1 < 2 holds no tag"},
        {"&#x; and &#; and &#12 stay", "&#x; and &#; and &#12 stay"},
        {"no\u00A0break\u2028line\r\nend", "no break line end"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(ArticleReader::clean(c.html), c.text);
    }
}

// The cleaning as three patterns, run with the regular-expression engine one after another:
// "<[^>]+>" removed, the named references replaced in their order, "&#(x?)([0-9a-fA-F]+);" read
// as a character (nothing when it names none), and white space (tab, line feed, form feed,
// carriage return and the Unicode separators, but not the vertical tab or the next-line control)
// as one space, trimmed at both ends.
std::string cleanedByPatterns(std::string_view html) {
    // The "+" asks for at least one character between the brackets, which is why "<>" survives.
    std::string text = Regex("<[^>]+>").replaceAll(html, "");
    // The order counts: "&amp;" comes first, so the references it uncovers are replaced by the
    // later entries.
    const std::pair<std::string, std::string> named[] = {
        {"&amp;", "&"},          {"&quot;", "\""},       {"&#39;", "'"},          {"&#039;", "'"},
        {"&rsquo;", "\u2019"},   {"&lsquo;", "\u2018"},  {"&ldquo;", "\u201C"},   {"&rdquo;", "\u201D"},
        {"&nbsp;", " "},         {"&mdash;", "\u2014"},  {"&ndash;", "\u2013"},   {"&hellip;", "\u2026"},
    };
    for (const auto& [from, to] : named) {
        // Searching goes on behind the inserted text, so one entry never works on its own result:
        // "&amp;amp;" becomes "&amp;" and is not reduced again to "&".
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    std::string decoded;
    std::size_t copied = 0;
    for (const auto& match : Regex("&#(x?)([0-9a-fA-F]+);").all(text)) {
        decoded.append(text, copied, match.start - copied);
        // Moved on before the checks below, so that a reference they reject is left out of the
        // result instead of being copied with the text that follows.
        copied = match.end;
        const std::string digits = *match.group(2);
        const bool hex = !match.group(1)->empty();
        // The pattern accepts hexadecimal digits even without the "x". A reference such as "&#1a;"
        // therefore matches, but names no decimal number and is dropped.
        if (!hex && digits.find_first_not_of("0123456789") != std::string::npos) continue;
        std::uint64_t value = 0;
        for (const char c : digits) {
            // The cap at 0x110000, one above the last code point, keeps a long row of digits from
            // overflowing. Once reached it holds, since any further digit only takes the product
            // higher: 99999999999 hits it at the seventh digit, where 9999999 exceeds 1114112.
            value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + std::stoul(std::string(1, c), nullptr, 16), 0x110000);
        }
        // Values above the last code point and surrogates stand for no character, so nothing is
        // added for them.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) continue;
        decoded += Text::utf8(std::u32string(1, static_cast<char32_t>(value)));
    }
    decoded.append(text, copied);
    // Done after the decoding, so white space written as a reference, such as "&#10;" or
    // "&#x2028;", merges with its neighbours as well.
    const std::string spaced = Regex("[\\t\\n\\f\\r\\p{Z}]+").replaceAll(decoded, " ");
    const std::size_t first = spaced.find_first_not_of(' ');
    // A page of nothing but white space ends here. Without this test substr would get npos as its
    // start and throw.
    if (first == std::string::npos) return {};
    return spaced.substr(first, spaced.find_last_not_of(' ') - first + 1);
}

// The pattern version is slow but plain, and serves as the measure for clean(). The pieces hold
// whole characters only, since the pattern version has no step for bytes that are not UTF-8; those
// have their own test below.
TEST(ArticleReaderClean, AgreesWithThePatternsOnVariedPages) {
    // Pieces of publishers' pages, glued at random: tags whole and broken, scripts holding markup,
    // references named, numeric, doubly escaped, broken or naming nothing, text in many scripts,
    // every kind of white space and characters that look like it but are none.
    const std::vector<std::string> pieces = {
        "<p>", "</p>", "<p class=\"body\">", "<b>", "</b>", "<", ">", "<>", "< ", "<a href=\"/x?a=1&amp;b=2\">",
        "<script>var s = '<b>' + \"&amp;\";</script>", "<!-- a comment -->", "<br/>", "</",
        "&amp;", "&amp;quot;", "&amp;amp;", "&amp;#39;", "&amp;#x41;", "&quot;", "&#39;", "&#039;", "&rsquo;",
        "&lsquo;", "&ldquo;", "&rdquo;", "&nbsp;", "&mdash;", "&ndash;", "&hellip;", "&copy;", "&", "&#", "#",
        "x", ";", "amp;", "quot;", "&#x201D;", "&#8220;", "&#65;", "&#x41;", "&#X41;", "&#xD800;", "&#1a;",
        "&#99999999999;", "&#x110000;", "&#0;", "&#10;", "&#x9;", "&#160;", "&#x2028;", "&#x1F600;", "&#38;",
        "&#x;", "&#;", "12", "Fed", " rates ", "Zorvia", "caf\u00e9", "\u2019", "\u00a0", "\u2028", "\u2029",
        "\u3000", "\u2009", "\u200b", "\u0085", "\u1680", "\u202f", "\U0001F600", "\u0416", "\u6C34", " ", "  ",
        "\t", "\n", "\r\n", "\f", "\v", "\x1c", std::string(1, '\0'),
    };
    // The seed is fixed and the generator's sequence is set by the C++ standard, so each run
    // builds the same pages and a failure can be repeated. Taking remainders instead of a standard
    // distribution keeps that true across libraries.
    std::mt19937 random(29);
    for (int round = 0; round < 3000; ++round) {
        std::string page;
        // From 0 to 39 pieces, so the empty page can come up too.
        const std::size_t count = random() % 40;
        for (std::size_t i = 0; i < count; ++i) page += pieces[random() % pieces.size()];
        SCOPED_TRACE(page);
        ASSERT_EQ(ArticleReader::clean(page), cleanedByPatterns(page));
    }
    // A long page: the scan's strides and its look-ahead for ">" across many tags.
    std::string page;
    while (page.size() < 200'000) page += pieces[random() % pieces.size()];
    EXPECT_EQ(ArticleReader::clean(page), cleanedByPatterns(page));
}

TEST(ArticleReaderClean, BytesThatAreNoUTF8BecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::string html;
        std::string text;
    };
    // Bytes are judged after tags and references are gone, which is why a removed tag lets E2 80
    // and 99 meet and form one character. A sequence cut short gives one replacement character for
    // all its bytes, while bytes that could not begin a valid sequence together give one each,
    // three for ED A0 80. Literals are split before a "b" because a hexadecimal escape would take
    // that letter as another digit.
    const Case cases[] = {
        {"a stray continuation byte", "a\x80" "b", "a\uFFFD" "b"},
        {"a lead byte with no end", "a\xE2\x80", "a\uFFFD"},
        {"a lead byte cut short by text", "\xE2\x80" "b", "\uFFFD" "b"},
        {"a byte never used", "\xFF\xFE x", "\uFFFD\uFFFD x"},
        {"an encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"an overlong space is no space", "a\xC0\xA0" "b", "a\uFFFD\uFFFD" "b"},
        {"a tag joins the halves of a character", "\xE2\x80<b>\x99", "\u2019"},
        {"a reference naming nothing joins them too", "\xE2\x80&#xD800;\x99", "\u2019"},
        {"a reference keeps its character apart", "\xE2&#65;\x80", "\uFFFD" "A\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArticleReader::clean(c.html), c.text);
    }
}

// Length counts the text between the tags, including the leading "fed " that makes the paragraph
// match the keyword. A length under 4 would cut into that word.
std::string paragraph(std::size_t length, char fill = 'x') {
    std::string text = "fed ";
    text.resize(length, fill);
    return "<p>" + text + "</p>";
}

TEST(ArticleReaderExcerpt, JoinsUsableParagraphsUpToTheLength) {
    const std::set<std::string> keywords = {"fed"};
    // 700 + 1 + 800 = 1501 characters: cut to 1200 and an ellipsis.
    const std::string cut = ArticleReader::excerpt(paragraph(700) + paragraph(800), keywords, 1200);
    // The offset 3 skips "<p>". The parts add up to 700 + 1 + 499 = 1200 characters, and the
    // ellipsis comes on top of the limit.
    EXPECT_EQ(cut, std::string(paragraph(700), 3, 700) + " " + std::string(paragraph(800), 3, 499) + "\u2026");
    // 600 + 1 + 599 = 1200 exactly: not cut.
    const std::string whole = ArticleReader::excerpt(paragraph(600) + paragraph(599), keywords, 1200);
    // The text is plain ASCII, so its size in bytes equals its count of characters; an added
    // ellipsis would show up as three more bytes.
    EXPECT_EQ(whole.size(), 1200u);
    // The first paragraph that reaches the length ends the reading.
    EXPECT_EQ(ArticleReader::excerpt(paragraph(1300) + paragraph(100, 'y'), keywords, 1200).find('y'),
              std::string::npos);
    // Characters, not bytes, are counted.
    const std::string accented = ArticleReader::excerpt("<p>fed " + std::string(1300, 'a') + "é</p>", keywords, 5);
    // Five characters are "fed " and one "a".
    EXPECT_EQ(accented, "fed a\u2026");
}

TEST(ArticleReaderExcerpt, PassesOverShortAndOffTopicParagraphs) {
    const std::set<std::string> keywords = {"fed", "rate"};
    const std::string offTopic = "<p>" + std::string(80, 'z') + " weather</p>";
    // The two paragraphs fail for different reasons: the first has the keyword but only 59
    // characters, the second has 88 characters but no keyword.
    EXPECT_EQ(ArticleReader::excerpt(paragraph(59) + offTopic, keywords, 1200), "");
    // With no keywords given, the topic is not tested and length alone decides.
    EXPECT_EQ(ArticleReader::excerpt(offTopic, {}, 1200), std::string(80, 'z') + " weather");
    EXPECT_EQ(ArticleReader::excerpt("no paragraphs at all", keywords, 1200), "");
    // Tags in any case, with attributes, over several lines.
    EXPECT_EQ(ArticleReader::excerpt("<P CLASS=\"x\">The Fed\nheld <b>rates</b> steady, as markets expected it to "
                                     "on Wednesday.</P>",
                                     keywords, 1200),
              "The Fed held rates steady, as markets expected it to on Wednesday.");
}

TEST(ArticleReaderExcerpt, AWholePageOfNearlyThreeMegabytesIsRead) {
    // Thousands of off-topic paragraphs and scripts first; the article's paragraph comes last.
    std::string page = "<html><head><script>var tracking = {\"id\": 1};</script></head><body>";
    // Long enough to be used, so these paragraphs are passed over only because they hold neither
    // keyword.
    const std::string filler =
        "<div class=\"story\"><p class=\"c\">Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
        "eiusmod tempor <a href=\"/x\">incididunt</a> ut labore.</p></div>\n";
    while (page.size() < 2'850'000) page += filler;
    page += "<p>The Federal Reserve held interest rates steady and signalled a cut in March.</p>";
    // The keyword stands behind 40,000 letters, far past the 1200 that are kept. The paragraph is
    // used only if its whole text is searched before the cut.
    page += "<p>" + std::string(40'000, 'w') + " rate</p></body></html>";  // one long paragraph too
    // Keeps the page below the 3,000,000 bytes at which the reader refuses a fetched page, so this
    // stays a size it can really meet.
    ASSERT_LT(page.size(), 3'000'000u);
    const std::string text = ArticleReader::excerpt(page, {"fed", "rate"}, 1200);
    EXPECT_TRUE(text.starts_with("The Federal Reserve held interest rates steady and signalled a cut in March. www"));
    // The 1200 characters kept and the ellipsis.
    EXPECT_EQ(Text::graphemeCount(text), 1201u);
}

TEST(ArticleReaderExcerpt, AParagraphOfNearlyThreeMegabytesFitsTheTimeLimit) {
    const std::string page = "<p>fed " + std::string(2'900'000, 'a') + "</p>";
    // The limit of ten is "fed " and six letters, however long the paragraph behind them is.
    EXPECT_EQ(ArticleReader::excerpt(page, {"fed"}, 10), "fed aaaaaa\u2026");
}

TEST(ArticleReaderExcerpt, MarkupThatOutrunsTheTimeLimitGivesWhatWasFoundBefore) {
    // Only this first paragraph has an end tag. A search for "</p>" from each later opening tag
    // would run to the end of the page every time, which is what makes this markup costly.
    std::string unclosed = "<p>The Fed held rates steady on Wednesday, as every forecaster had expected it to.</p>";
    while (unclosed.size() < 2'000'000) unclosed += "<p>an unclosed paragraph goes on ";
    EXPECT_EQ(ArticleReader::excerpt(unclosed, {"fed"}, 1200),
              "The Fed held rates steady on Wednesday, as every forecaster had expected it to.");
}

TEST(ArticleReaderExcerpt, APageOfUnclosedTagsIsReadInOnePassAndStopsWhenCancelled) {
    // Every "<" opens a tag that never closes: the text keeps them all.
    const std::string page = "<p>" + std::string(2'999'990, '<') + "</p>";
    // Work that grows with the square of the page runs for minutes here; a minute is far beyond
    // what one pass takes on any machine, so the watchdog only stops a run that has gone wrong.
    const CancelToken watchdog;
    // Atomic because this thread sets it while the timer thread reads it.
    std::atomic<bool> done{false};
    // Up to 600 naps of 100 ms make the minute. Napping in short steps lets the thread notice the
    // flag soon, so the join below does not hold a good run up for long.
    std::thread timer([&] {
        for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) watchdog.cancel();
    });
    std::string text;
    // Cancelled is caught here so that the flag is still set and the timer joined: destroying a
    // std::thread that has not been joined ends the whole program.
    try {
        text = ArticleReader::excerpt(page, {}, 1200, watchdog);
    } catch (const Cancelled&) {
        ADD_FAILURE() << "the page was still being read after a minute";
    }
    done = true;
    timer.join();
    EXPECT_EQ(text, std::string(1200, '<') + "\u2026");

    // A token cancelled beforehand must make both functions throw; returning the text gathered so
    // far would hide the cancel from the caller.
    const CancelToken cancelled;
    cancelled.cancel();
    EXPECT_THROW(ArticleReader::excerpt(page, {}, 1200, cancelled), Cancelled);
    EXPECT_THROW(ArticleReader::clean(std::string(2'999'990, '<'), cancelled), Cancelled);
}

TEST(ArticleReaderExcerpt, AnyBytesGiveValidTextWithinTheLength) {
    std::mt19937 random(7);
    // Holds the separate bytes of two multi-byte characters, so the pages contain broken and, now
    // and then, whole sequences. The zero byte is added on its own because a string built from a
    // literal ends at the first one.
    const std::string alphabet = std::string("<p></P>&#x;amp;quot;fed \n\t\xc3\xa9\xe2\x80\x99\xff") + '\0' + "abc";
    for (int round = 0; round < 300; ++round) {
        std::string page(random() % 3000, ' ');
        for (char& c : page) c = alphabet[random() % alphabet.size()];
        // Odd rounds ask for a keyword and even ones for none, so both ways of choosing paragraphs
        // meet the random bytes.
        const std::string text = ArticleReader::excerpt(page, round % 2 ? std::set<std::string>{"fed"} : std::set<std::string>{}, 100);
        // The text is valid when repairing it changes nothing.
        ASSERT_EQ(Text::validUTF8(text), text);
        // The limit of 100 and one ellipsis.
        ASSERT_LE(Text::graphemeCount(text), 101u);
        const std::string cleaned = ArticleReader::clean(page);
        ASSERT_EQ(Text::validUTF8(cleaned), cleaned);
    }
}

// ---- the pacer -----------------------------------------------------------------------------

using ArticlePacerTest = PacedTest;

TEST_F(ArticlePacerTest, SearchesGoOutAtLeastFiveAndAHalfSecondsApart) {
    const TimePoint start = clock.now();
    EXPECT_TRUE(pacer.wait());  // the very first waits not at all
    EXPECT_TRUE(sleeper.pauses().empty());
    clock.advance(2s);
    EXPECT_TRUE(pacer.wait());
    // Two of the 5.5 seconds have already passed, so 3.5 remain. The fixture moves the clock on by
    // that pause, which puts the second search 5.5 seconds after the start.
    EXPECT_EQ(sleeper.pauses(), std::vector<double>{3.5});
    EXPECT_EQ(clock.now(), start + 5500ms);
    clock.advance(10s);
    EXPECT_TRUE(pacer.wait());
    // Ten seconds is more than the spacing, so the list of pauses has not grown.
    EXPECT_EQ(sleeper.pauses().size(), 1u);
}

TEST_F(ArticlePacerTest, CallersThatArriveTogetherTakeTurns) {
    FakeSleeper recorder;  // the clock stands still: every caller arrives at the same moment
    // A pacer of its own with a plain recorder: the fixture's sleeper would move the clock and
    // spoil the shared moment.
    ArticlePacer shared(clock, recorder);
    std::vector<std::thread> callers;
    for (int i = 0; i < 6; ++i) callers.emplace_back([&] { EXPECT_TRUE(shared.wait()); });
    for (auto& caller : callers) caller.join();
    auto pauses = recorder.pauses();
    std::sort(pauses.begin(), pauses.end());
    // One caller goes at once and each of the others waits one more step of 5.5 seconds, up to 5 *
    // 5.5 = 27.5. Equal pauses would mean that callers had not reserved their turn before
    // sleeping. The list is sorted because threads run in no fixed order.
    EXPECT_EQ(pauses, (std::vector<double>{5.5, 11, 16.5, 22, 27.5}));
}

TEST_F(ArticlePacerTest, ARestRefusesSearchesForTenMinutes) {
    EXPECT_TRUE(pacer.wait());
    pacer.rest();
    const TimePoint restStart = clock.now();
    // One second before the rest ends. A refusal comes back at once as false, without a pause, and
    // the bound is exact: at 600 seconds the search goes out.
    clock.set(restStart + 599s);
    EXPECT_FALSE(pacer.wait());
    EXPECT_TRUE(sleeper.pauses().empty());
    clock.set(restStart + 600s);
    EXPECT_TRUE(pacer.wait());
}

TEST_F(ArticlePacerTest, ARestThatBeginsDuringTheWaitRefusesTheWaitingSearch) {
    EXPECT_TRUE(pacer.wait());
    // Replaces the fixture's hook, so it has to move the clock itself. It calls rest() from inside
    // wait(), on the same thread: wait() must look for a rest again after sleeping, and may not
    // sleep while holding a plain mutex that rest() takes as well.
    sleeper.onSleep = [this] {
        clock.advance(Seconds(sleeper.pauses().back()));
        pacer.rest();
    };
    EXPECT_FALSE(pacer.wait());
}

// In is_constructible_v a type without "&" stands for a temporary argument, so the first two lines
// check that one is refused in either place. The inner brackets keep the macro from splitting the
// type list at its commas.
TEST(ArticlePacer, KeepsOnlyAClockAndSleeperThatLiveOn) {
    // The pacer lives as long as the process; a clock or sleeper made for the call would be gone
    // before its first wait.
    EXPECT_FALSE((std::is_constructible_v<ArticlePacer, FakeClock, FakeSleeper>));
    EXPECT_FALSE((std::is_constructible_v<ArticlePacer, const FakeClock&, FakeSleeper>));
    EXPECT_TRUE((std::is_constructible_v<ArticlePacer, const FakeClock&, FakeSleeper&>));
}

TEST_F(ArticlePacerTest, CancellingTheWaitThrows) {
    // Takes the free first turn, so the cancelled call is one that would have to pause.
    EXPECT_TRUE(pacer.wait());
    CancelToken cancel;
    cancel.cancel();
    EXPECT_THROW(pacer.wait(cancel), Cancelled);
}

// ---- the paced search ----------------------------------------------------------------------

TEST_F(ArticleReaderTest, TheSearchAsksForSeventyFiveEnglishArticlesOfTheWeek) {
    search.setReply(kSearchPath, FakeReply::json(artlist()));
    const auto hits = reader().gdelt("Fed");
    ASSERT_EQ(hits.size(), 5u);
    EXPECT_EQ(hits[0], (ArticleReader::Indexed{pages.baseURL() + "/markets/fed-holds-rates-steady-2026-03-11/",
                                               "Fed holds interest rates steady , signals two cuts later this year"}));

    const auto requests = search.requests(kSearchPath);
    ASSERT_EQ(requests.size(), 1u);
    // Compared as a list, so the order of the parameters counts too. The language filter is part
    // of the query text and not a parameter of its own.
    EXPECT_EQ(requests[0].query, (std::vector<std::pair<std::string, std::string>>{{"query", "Fed sourcelang:english"},
                                                                                  {"mode", "artlist"},
                                                                                  {"maxrecords", "75"},
                                                                                  {"format", "json"},
                                                                                  {"timespan", "7d"}}));
    EXPECT_EQ(requests[0].headers.at("user-agent"), "Ondrika/1.0 (macOS)");
    EXPECT_EQ(requests[0].headers.count("cookie"), 0u);
}

TEST_F(ArticleReaderTest, AReplyThatIsNotJSONStartsTheRestAndGivesNothing) {
    // The status plays no part: plain text and an empty body with status 200 are treated like the
    // 429.
    for (const auto& refusal :
         {FakeReply::text("Please limit requests to one every 5 seconds or contact kalev.leetaru5@gmail.com for "
                          "larger queries.",
                          429),
          FakeReply::text("", 200), FakeReply::text("The specified phrase is too short.", 200)}) {
        SCOPED_TRACE(refusal.body);
        search.resetRecords();
        // The queued refusal answers the first search and the reply set below answers those after
        // it. So five hits can only come from a second request.
        search.enqueue(kSearchPath, refusal);
        search.setReply(kSearchPath, FakeReply::json(artlist()));
        EXPECT_TRUE(reader().gdelt("Fed").empty());
        clock.advance(599s);
        EXPECT_TRUE(reader().gdelt("Fed").empty());
        // Still one request: the empty result at 599 seconds came from the rest, not from the
        // server.
        EXPECT_EQ(search.requestCount(), 1u);
        clock.advance(1s);
        EXPECT_EQ(reader().gdelt("Fed").size(), 5u);  // the first search after the rest goes out
        EXPECT_EQ(search.requestCount(), 2u);
        // The pacer lives on through the loop, so this moves the next round well clear of the
        // search just made.
        clock.advance(10min);
    }
}

TEST_F(ArticleReaderTest, AFailedRequestStartsTheRestAndIsPassedOn) {
    const auto held = std::make_shared<testing::RequestHold>();  // no search is answered: the time limit
    search.addHold(held);
    ArticleReader::Limits limits;
    // This limit runs on real time, unlike the rest that follows it, which is measured on the fake
    // clock.
    limits.searchTimeout = 1s;
    const auto error = testing::thrown<TransportError>([&] { reader(true, limits).gdelt("Fed"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, TransportError::Kind::timedOut);
    // On a busy machine the server may read the request only after the client has given up on it.
    ASSERT_TRUE(held->waitForKept(1));
    // Well past the usual 5.5 seconds, so only the rest can explain why no second request arrives.
    clock.advance(60s);
    EXPECT_TRUE(reader().gdelt("Fed").empty());
    EXPECT_EQ(search.requestCount(), 1u);  // no retry, and none while resting
}

// A broken body sent as JSON throws DecodeError, whereas the plain texts above gave an empty
// result and began a rest.
TEST_F(ArticleReaderTest, JSONThatDoesNotDecodeFailsWithoutARest) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::size_t> hits;  // none: DecodeError
    };
    const Case cases[] = {
        {"a hit without a url", R"({"articles": [{"title": "Fed holds"}]})", std::nullopt},
        {"a hit without a title", R"({"articles": [{"url": "https://a.example/x"}]})", std::nullopt},
        {"a title that is no text", R"({"articles": [{"url": "https://a.example/x", "title": 5}]})", std::nullopt},
        {"broken JSON", R"({"articles": [)", std::nullopt},
        {"no articles key: no hits", "{}", 0},
        {"null articles: no hits", R"({"articles": null})", 0},
        {"other keys of a hit are ignored", R"({"articles": [{"url": "u", "title": "t", "seendate": 1}]})", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        search.resetRecords();
        search.setReply(kSearchPath, FakeReply::json(c.body));
        if (c.hits) {
            EXPECT_EQ(reader().gdelt("Fed").size(), *c.hits);
        } else {
            EXPECT_THROW(reader().gdelt("Fed"), DecodeError);
        }
        // No rest: the next search goes out after the usual spacing.
        search.setReply(kSearchPath, FakeReply::json("{}"));
        reader().gdelt("Fed");
        // The failed search and the one after it. Had the failure begun a rest, the second would
        // not have reached the server.
        EXPECT_EQ(search.requestCount(), 2u);
    }
}

// ---- excerpts for headlines ----------------------------------------------------------------

TEST_F(ArticleReaderTest, ExcerptsComeFromTheMatchedPagesThatServe) {
    search.setReply(kSearchPath, FakeReply::json(artlist()));
    pages.setReply("/markets/fed-holds-rates-steady-2026-03-11/", FakeReply::html(fixtureText("news/pages/boilerplate.html")));
    pages.setReply("/stocks/sp500-cheers-fed",
                   FakeReply::html("<html><body><p>Wall Street closed higher on Wednesday after the Fed left rates "
                                   "unchanged and hinted at cuts.</p></body></html>"));
    // The same page as the first one, padded with spaces. It holds a usable article, so size alone
    // can be the reason it gives no excerpt.
    std::string huge = fixtureText("news/pages/boilerplate.html");
    huge.resize(3'000'000, ' ');  // the size at which pages are refused
    pages.setReply("/personal-finance/march-fomc-mortgage-rates.html", FakeReply::html(huge));
    pages.setReply("/economy/jobs-report-rate-cut-bets", FakeReply::html(fixtureText("news/pages/no_article.html")));
    // "/bonds/treasury-yields-slip-fed-decision" is not served: 404.

    const auto headlines = RSSParser::parse(fixtureText("news/search.rss"));
    ASSERT_EQ(headlines.size(), 5u);
    const auto excerpts = reader().excerpts(headlines, kQuestion, 5);

    const std::map<std::string, std::string> expected = {
        {headlines[0].link,
         "WASHINGTON, March 11 (Example Wire) \u2013 The Federal Reserve held its benchmark interest rate steady on "
         "Wednesday, while policymakers signalled they still expect to cut rates twice before the end of the year as "
         "inflation cools. \u201CWe are prepared to adjust the stance of policy as appropriate,\u201D the Fed chair "
         "told reporters, adding that the committee\u2019s decision was unanimous & that the labour market remains "
         "\u201Csolid\u201D. Futures markets priced a 62% chance of a cut at the June meeting after the statement, up "
         "from 48% on Tuesday, as traders read the projections as a sign that the easing cycle will resume."},
        {headlines[1].link,
         "Wall Street closed higher on Wednesday after the Fed left rates unchanged and hinted at cuts."},
    };
    // The other three headlines are missing from the map instead of having empty texts: their
    // pages were too large, held no usable paragraph or were not found.
    EXPECT_EQ(excerpts, expected);

    EXPECT_EQ(search.requests(kSearchPath).at(0).queryValue("query"), "Fed sourcelang:english");
    const auto fetched = pages.requests();
    // All five matched pages are asked for, the missing one included; what drops a headline here
    // is the answer.
    EXPECT_EQ(fetched.size(), 5u);
    for (const auto& request : fetched) {
        SCOPED_TRACE(request.path);
        EXPECT_EQ(request.headers.at("accept"), "text/html");
        EXPECT_EQ(request.headers.at("user-agent"), "Ondrika/1.0 (macOS)");
        EXPECT_EQ(request.headers.count("cookie"), 0u);
    }
}

TEST_F(ArticleReaderTest, PagesOnThisComputerAreRefusedWithoutTheTestAllowance) {
    search.setReply(kSearchPath, FakeReply::json(artlist()));
    // Would serve an article for any path, so an empty result cannot be blamed on the server.
    pages.setFallback([](const testing::RecordedRequest&) { return FakeReply::html(fixtureText("news/pages/boilerplate.html")); });
    const auto headlines = RSSParser::parse(fixtureText("news/search.rss"));
    // The search itself still goes out. The pages are refused before any connection to them is
    // tried, as the count of 0 requests shows.
    EXPECT_TRUE(reader(false).excerpts(headlines, kQuestion, 5).empty());
    EXPECT_EQ(search.requestCount(), 1u);
    EXPECT_EQ(pages.requestCount(), 0u);
}

TEST_F(ArticleReaderTest, OnlyTheFirstMatchOfAHeadlineCountsAndOnlyUpToTheLimit) {
    // Each page gives the same paragraph on the question's topic, so a missing excerpt comes from
    // the matching and not from the page.
    pages.setFallback([](const testing::RecordedRequest&) {
        return FakeReply::html("<p>Zorvia flood waters keep rising along the northern river valley towns tonight.</p>");
    });
    const std::vector<std::string> words = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"};
    // Two hits with one title, the ftp address first. The http one behind it could be read, but is
    // not tried once the first has matched.
    std::vector<std::pair<std::string, std::string>> hits = {{"ftp://files.example/zero", "Zorvia zero river towns"},
                                                             {pages.baseURL() + "/zero", "Zorvia zero river towns"}};
    std::vector<NewsItem> headlines = {headline("Zorvia zero river towns", "Wire", std::nullopt),
                                       headline("Zorvia floods hit", "Wire", std::nullopt)};  // three words only
    for (const auto& word : words) {  // each headline shares only "zorvia" with the other titles
        const std::string title = "Zorvia " + word + " " + word + "ville " + word + "burg";
        hits.emplace_back(pages.baseURL() + "/" + word, title);
        headlines.push_back(headline(title, "Wire", std::nullopt));
    }
    search.setReply(kSearchPath, FakeReply::json(articleJSON(hits)));

    // The limit of 4 is not used up by the first two headlines, which lead to no page. It covers
    // headlines[2] to headlines[5], alpha to delta, and leaves echo and foxtrot unread.
    const auto excerpts = reader().excerpts(headlines, "Will Zorvia flood?", 4);
    std::vector<std::string> paths;
    for (const auto& request : pages.requests()) paths.push_back(request.path);
    // Sorted so that the check does not depend on the order in which the requests reached the
    // server.
    std::sort(paths.begin(), paths.end());
    // The first headline's first match has an address that is not read; the second has too few
    // words; the first four of the rest are read.
    EXPECT_EQ(paths, (std::vector<std::string>{"/alpha", "/bravo", "/charlie", "/delta"}));
    EXPECT_EQ(excerpts.size(), 4u);
    EXPECT_EQ(excerpts.count(headlines[2].link), 1u);
    EXPECT_EQ(excerpts.count(headlines[0].link), 0u);
}

TEST_F(ArticleReaderTest, SlowPagesLeaveOnlyTheirOwnHeadlinesWithoutAnExcerpt) {
    const auto stalled = pages.hold("/stalled");  // nothing arrives: the idle limit
    pages.setReply("/stalled", FakeReply::html("<p>never</p>"));
    FakeReply trickling = FakeReply::text("<p>The Fed cut rates again, though far too slowly to be read in time.</p>");
    trickling.contentType = "application/octet-stream";  // sent as it is, a byte every 100 ms
    trickling.pacing = 100ms;
    pages.setReply("/trickling", trickling);  // bytes keep coming: the whole-transfer limit
    pages.setReply("/fast", FakeReply::html("<p>The Fed cut rates by a quarter point, its first move in a year.</p>"));
    search.setReply(kSearchPath,
                    FakeReply::json(articleJSON({{pages.baseURL() + "/stalled", "Fed stalled page quietly tonight"},
                                                 {pages.baseURL() + "/trickling", "Fed trickling answer arrives late"},
                                                 {pages.baseURL() + "/fast", "Fed fast answers promptly today"}})));
    const std::vector<NewsItem> headlines = {headline("Fed stalled page quietly tonight", "Wire", std::nullopt),
                                             headline("Fed trickling answer arrives late", "Post", std::nullopt),
                                             headline("Fed fast answers promptly today", "Wire", std::nullopt)};
    // Limits the slow pages overrun many times over, while the fast page has room to arrive on a
    // machine kept busy by other programs.
    ArticleReader::Limits limits;
    // The idle limit, which only the stalled page breaks: the trickling one sends a byte every 100
    // ms and never falls silent for 2 s. It is stopped by the limit on the whole transfer instead.
    limits.pageTimeout = 2s;
    limits.transferTimeout = 4s;  // the trickling page's bytes take 7 s
    const auto excerpts = reader(true, limits).excerpts(headlines, kQuestion, 4);
    EXPECT_EQ(excerpts, (std::map<std::string, std::string>{
                            {headlines[2].link, "The Fed cut rates by a quarter point, its first move in a year."}}));
    // The stalled page's request left before the reader gave up; a busy server may read it only
    // after that.
    EXPECT_TRUE(stalled->waitForKept(1));
    // Each page was asked for once, so a slow page neither kept the others from being fetched nor
    // was tried again.
    EXPECT_EQ(pages.requestCount(), 3u);
}

TEST_F(ArticleReaderTest, NothingToReadMeansNoRequests) {
    // With no headlines there is nothing to match, so not even the search is sent.
    EXPECT_TRUE(reader().excerpts({}, kQuestion, 4).empty());
    EXPECT_EQ(search.requestCount(), 0u);
    // A failed search gives an empty map, never an error.
    search.setReply(kSearchPath, FakeReply::json(R"({"articles": [{"title": "no url"}]})"));
    EXPECT_TRUE(reader().excerpts({headline("Fed holds rates steady today", "Wire", std::nullopt)}, kQuestion, 4).empty());
}

TEST_F(ArticleReaderTest, CancellingStopsTheReading) {
    search.setReply(kSearchPath, FakeReply::json(artlist()));
    CancelToken cancel;
    cancel.cancel();
    // Cancelled is the exception to that rule: it passes through excerpts(), so the caller can
    // tell a cancel from a search that found nothing.
    EXPECT_THROW(reader().excerpts(RSSParser::parse(fixtureText("news/search.rss")), kQuestion, 4, cancel), Cancelled);
}

}  // namespace
}  // namespace ondrika
