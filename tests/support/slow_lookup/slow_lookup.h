#pragma once

#include <chrono>
#include <string>

// A name lookup made slow for one host, in this process: the library that holds these functions
// also holds its own getaddrinfo, which the test program is linked against ahead of the C library.
// Every other name is looked up as usual.
namespace ondrika::testing::SlowLookup {

// From now on, each lookup of `host` takes `delay` and then fails as an unknown name. An empty
// host makes every lookup ordinary again.
void set(const std::string& host, std::chrono::milliseconds delay);

// Lookups of the slow host begun so far (the count starts afresh with set()).
int started();

}  // namespace ondrika::testing::SlowLookup
