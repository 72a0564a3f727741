#pragma once

#include <string>

// A name lookup held for one host, in this process: the library that holds these functions also
// holds its own getaddrinfo, which the test program is linked against ahead of the C library.
// Every other name is looked up as usual.
namespace ondrika::testing::SlowLookup {

// From now on, each lookup of `host` waits until it is released (a minute at most, so that a
// fault fails the test instead of hanging it) and then fails as an unknown name. The counts start
// afresh.
void hold(const std::string& host);

// Lets every held lookup go and waits until each has returned (ten seconds at most); every later
// lookup is ordinary again.
void release();

// Lookups of the held host begun so far, and those of them that have returned.
int started();
int finished();

}  // namespace ondrika::testing::SlowLookup
