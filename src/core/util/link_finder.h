#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/web_address.h"

// Finds the web addresses written in free text, the way a pasted message holds them: with a
// scheme ("https://…", either case) or without one ("example.org/page"), with text, brackets and
// punctuation around them. A link runs over URL characters (so any space, any character outside
// printable ASCII, and " < > \ ^ ` { | } end it), a further "http://" or "https://" starts the
// next link, and full stops, commas, colons, semicolons, "!", "?", "'" and "*" at its end are
// left out, as are closing brackets without a partner inside the link. A link without a scheme
// must begin with a host name of two or more labels whose last is made of two or more letters;
// it is read as https. Only what parses as a web address is kept.
namespace ondrika::LinkFinder {

struct Link {
    std::size_t offset = 0;  // where the link starts in the text, in bytes
    std::string text;        // as written (without the scheme it may lack)
    WebAddress address;
};

// Every link in the text, in text order. Never throws but for lack of memory.
std::vector<Link> find(std::string_view text);

}  // namespace ondrika::LinkFinder
