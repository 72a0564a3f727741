#pragma once

#include <cstddef>
#include <set>
#include <string>

// The overlap of two word sets, as the headline and article tests compare titles and keywords.
namespace ondrika::WordSets {

// Whether the two sets have a word in common.
bool sharesAny(const std::set<std::string>& a, const std::set<std::string>& b);
// How many words the two sets have in common.
std::size_t sharedCount(const std::set<std::string>& a, const std::set<std::string>& b);

}  // namespace ondrika::WordSets
