#pragma once

#include <string_view>

namespace ondrika {

// True for an absolute http or https address with a host, as a web address must be written: it
// parses as a URL, and every character is one a URL may hold as it stands (printable ASCII, none
// of the space, the controls and " < > \ ^ ` { | }). Anything else must be percent-encoded first.
// The scheme may be in either case. This is the one check of the addresses the core fetches,
// stores and shows.
bool isWebAddress(std::string_view text);

}  // namespace ondrika
