// Publishers' pages: the excerpt and the text of a fragment, over pages up to the size the reader
// fetches. The text is valid UTF-8 and keeps to the length asked for.

#include <set>

#include "core/news/article_reader.h"
#include "core/util/text.h"
#include "fuzz_check.h"

using namespace ondrika;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [which, rest] = fuzz::pick(fuzz::text(data, size), 4);
    // The reader repairs a page's bytes to UTF-8 before it looks for paragraphs.
    const std::string page = Text::validUTF8(rest);
    const std::set<std::string> keywords = which % 2 ? std::set<std::string>{"fed", "rate"} : std::set<std::string>{};
    const std::size_t length = which < 2 ? ArticleReader::excerptLength : 40;
    const std::string excerpt = ArticleReader::excerpt(page, keywords, length);
    check(Text::validUTF8(excerpt) == excerpt, "an excerpt is not valid UTF-8");
    check(Text::graphemeCount(excerpt) <= length + 1, "an excerpt is longer than asked");
    const std::string cleaned = ArticleReader::clean(page);
    check(Text::validUTF8(cleaned) == cleaned, "cleaned text is not valid UTF-8");
    check(cleaned.empty() || (cleaned.front() != ' ' && cleaned.back() != ' '), "cleaned text has spaces at its ends");
    check(cleaned.find("  ") == std::string::npos, "cleaned text has a run of spaces");
    if (page.size() < 4096) ArticleReader::searchTerms(page);
    return 0;
}
