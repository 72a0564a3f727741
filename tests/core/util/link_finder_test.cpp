/*
 * Feeds text to LinkFinder::find and checks which links come back, in what order, and where in the
 * text they start. A table of short texts sets the rules for where a link begins and ends, one
 * test looks at the offset and the parsed address, and the last runs large and malformed inputs.
 * linkTexts reduces the found links to their text, so that whole vectors can be compared.
 */
#include "core/util/link_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ondrika {
namespace {

// Drops offsets and addresses but keeps the order in which find returned the links, so one
// comparison checks texts, order and count.
std::vector<std::string> linkTexts(std::string_view text) {
    std::vector<std::string> texts;
    for (const auto& link : LinkFinder::find(text)) texts.push_back(link.text);
    return texts;
}

TEST(LinkFinder, FindsEveryLinkOfMessyPastedTextInTextOrder) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> links;
    };
    // Rows that nearly match show where a rule stops. In Fed_(bank) the closing parenthesis has
    // its opener inside the link and stays; where the opener comes before the link, the closing
    // one goes, along with a full stop after it. Text and a colon before a scheme do not hide the
    // link, but the same before a bare domain do. An empty list means that find must return
    // nothing.
    const Case cases[] = {
        {"a link alone", "https://polymarket.com/event/fed", {"https://polymarket.com/event/fed"}},
        {"a sentence's full stop", "Look at https://kalshi.com/markets/kxfed.", {"https://kalshi.com/markets/kxfed"}},
        {"several trailing marks", "really?! https://a.org/x?!...", {"https://a.org/x"}},
        {"a trailing comma and quote", "'https://a.org/x', then", {"https://a.org/x"}},
        {"in parentheses", "(see https://kalshi.com/markets/kxfed)", {"https://kalshi.com/markets/kxfed"}},
        {"in parentheses with a full stop", "(https://a.org/x).", {"https://a.org/x"}},
        {"balanced parentheses stay", "https://en.wikipedia.org/wiki/Fed_(bank) ok", {"https://en.wikipedia.org/wiki/Fed_(bank)"}},
        {"in brackets", "[https://a.org/x]", {"https://a.org/x"}},
        {"in angle brackets", "<https://a.org/x>", {"https://a.org/x"}},
        {"in double quotes", "\"https://a.org/x\"", {"https://a.org/x"}},
        {"markdown link", "[the market](https://polymarket.com/event/x)", {"https://polymarket.com/event/x"}},
        {"several links in order",
         "first http://a.org/1 then polymarket.us/event/b and https://c.org/3",
         {"http://a.org/1", "polymarket.us/event/b", "https://c.org/3"}},
        {"two links with no space between", "https://a.org/1,https://b.org/2", {"https://a.org/1", "https://b.org/2"}},
        {"a scheme in capitals", "HTTPS://Polymarket.com/event/x", {"HTTPS://Polymarket.com/event/x"}},
        {"without a scheme", "polymarket.com/event/x?tid=1", {"polymarket.com/event/x?tid=1"}},
        {"a bare domain", "go to kalshi.com!", {"kalshi.com"}},
        {"a subdomain without a scheme", "www.kalshi.com/markets/kxfed", {"www.kalshi.com/markets/kxfed"}},
        {"a label after a colon is no host", "link:polymarket.com/event/x", {}},
        {"text after a colon before the scheme", "link:https://a.org/x", {"https://a.org/x"}},
        {"French around it", "Regardez ça : https://polymarket.com/event/fed-decision, merci !",
         {"https://polymarket.com/event/fed-decision"}},
        {"a letter outside ASCII ends it", "https://polymarket.com/event/élection", {"https://polymarket.com/event/"}},
        {"Chinese punctuation around it", "链接：https://kalshi.com/markets/KXFED-25DEC（看看）",
         {"https://kalshi.com/markets/KXFED-25DEC"}},
        {"an emoji right after it", "https://a.org/x\xF0\x9F\x9A\x80 wow", {"https://a.org/x"}},
        {"a tab and a new line around it", "\thttps://a.org/x\nnext", {"https://a.org/x"}},
        {"no links in prose", "Will the Fed cut rates in March? e.g. by 0.25 pts, U.S. says", {}},
        {"an e-mail address is no link", "write to me@polymarket.com today", {}},
        {"numbers with points are no host", "price 3.14 and v1.2", {}},
        {"a scheme alone", "https:// and http://", {}},
        {"other schemes", "ftp://a.org/x javascript:alert(1) file:///etc/passwd", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the loop go on, so several rows can fail in one run; the trace tells
        // which row a failure belongs to.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linkTexts(c.text), c.links);
    }
}

TEST(LinkFinder, GivesWhereEachLinkStartsAndItsParts) {
    // In UTF-8 the à takes two bytes, so the link starts at byte 8 although only seven characters
    // come before it.
    const std::string text = "Voilà (polymarket.us/sports/nba/lal-bos?marketSlug=lal%20win).";
    const auto links = LinkFinder::find(text);
    // Has to stop the test on a mismatch, since links[0] does not exist when nothing was found.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].offset, text.find("polymarket.us"));
    // The text has no scheme, so the parsed address gets this one by default.
    EXPECT_EQ(links[0].address.scheme, "https");
    EXPECT_EQ(links[0].address.host, "polymarket.us");
    EXPECT_EQ(links[0].address.pathSegments, (std::vector<std::string>{"sports", "nba", "lal-bos"}));
    // The %20 comes back as a space, so query values are percent-decoded; the closing parenthesis
    // and full stop are not part of the value.
    EXPECT_EQ(links[0].address.queryValue("marketSlug"), "lal win");
}

TEST(LinkFinder, HostileTextNeitherCrashesNorTakesLong) {
    // The explicit length keeps what follows the embedded NUL: 15 + 1 + 15 = 31 characters, plus
    // the literal's own terminator as the 32nd.
    std::string nul("https://a.org/x\0https://b.org/y", 32);
    std::string invalidUTF8 = "\xFF\xFEhttps://a.org/\xC3(x\x80";
    std::string longRun = "https://a.org/" + std::string(200000, 'a');
    std::string manyDots(100000, '.');
    std::string manyHosts;
    for (int i = 0; i < 5000; ++i) manyHosts += "a" + std::to_string(i) + ".bc ";
    std::string manySchemes;
    for (int i = 0; i < 20000; ++i) manySchemes += "https://";
    // None of these parentheses has an opener, so all 50000 must be trimmed. Recounting the whole
    // link for each one would make the work quadratic.
    std::string manyParens = "https://a.org/" + std::string(50000, ')');
    const std::string texts[] = {nul, invalidUTF8, longRun, manyDots, manyHosts, manySchemes, manyParens,
                                 "https://[::1", "https://a.org:99999999/x", "https://%00.org/", "http://-/",
                                 "https://a.org/%", "xn--80ak6aa92e.com/x"};
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const auto links = LinkFinder::find(text);
        // Runs zero times when nothing is found; for inputs without an exact expectation below,
        // returning normally is then enough.
        for (const auto& link : links) {
            // Each link is where it says it is, whether or not it was written with its scheme.
            ASSERT_LE(link.offset + link.text.size(), text.size());
            // Needs the bound checked above, because std::string::compare throws out_of_range when
            // the offset lies past the end.
            EXPECT_EQ(text.compare(link.offset, link.text.size(), link.text), 0);
        }
    }
    EXPECT_EQ(linkTexts(nul), (std::vector<std::string>{"https://a.org/x", "https://b.org/y"}));
    EXPECT_EQ(LinkFinder::find(manyHosts).size(), 5000u);
    EXPECT_TRUE(LinkFinder::find(manySchemes).empty());
    EXPECT_EQ(linkTexts(manyParens), (std::vector<std::string>{"https://a.org/"}));
}

}  // namespace
}  // namespace ondrika
