// News feeds: any bytes read into headlines, each written and read back as it is stored (dates to
// the second).

#include "core/news/rss_parser.h"
#include "core/util/text.h"
#include "fuzz_check.h"

using namespace ondrika;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const NewsItem& item : RSSParser::parse(fuzz::text(data, size))) {
        fuzz::check(Text::validUTF8(item.title) == item.title, "a headline is not valid UTF-8");
        fuzz::roundTrip(item, [](const NewsItem& i) { return toJson(i); }, newsItemFromJson);
        // A feed's dates are whole seconds, which is what the stored form keeps: the item itself
        // reads back.
        fuzz::check(newsItemFromJson(JsonDocument(toJson(item)).root()) == item, "a stored headline reads back differently");
    }
    return 0;
}
