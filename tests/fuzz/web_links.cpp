// Pasted text and links: web addresses, the links found in free text, and the venue market pages
// they name. A link found reads as the address it was found as.

#include "core/util/link_finder.h"
#include "core/util/text.h"
#include "core/util/web_address.h"
#include "core/venues/market_link.h"
#include "fuzz_check.h"

using namespace ondrika;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    const auto address = parseWebAddress(text);
    check(address.has_value() == isWebAddress(text), "a web address parses only sometimes");
    check(webAddressHost(text).has_value() == address.has_value(), "a web address has no host");
    if (address) {
        check(address->scheme == "http" || address->scheme == "https", "a web address of another scheme");
        MarketLink::parse(*address);
        if (address->host.size() < 256) isLoopbackHost(address->host);
    }
    for (const LinkFinder::Link& link : LinkFinder::find(text)) {
        check(link.offset + link.text.size() <= text.size(), "a link runs past the text");
        check(text.substr(link.offset, link.text.size()) == link.text, "a link is not the text where it was found");
        const std::string start = Text::lowercase(link.text.substr(0, 8));
        const bool schemed = start.starts_with("http://") || start.starts_with("https://");
        const auto again = parseWebAddress(schemed ? link.text : "https://" + link.text);
        check(again == link.address, "a found link reads as another address");
        MarketLink::parse(link.address);
    }
    const auto found = MarketLink::find(text);
    if (found) check(MarketLink::find(text) == found, "a market link is found differently twice");
    return 0;
}
