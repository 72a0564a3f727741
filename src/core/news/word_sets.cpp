#include "core/news/word_sets.h"

#include <algorithm>
#include <tuple>

namespace ondrika::WordSets {

bool sharesAny(const std::set<std::string>& a, const std::set<std::string>& b) {
    const auto& [small, large] = a.size() <= b.size() ? std::tie(a, b) : std::tie(b, a);
    return std::any_of(small.begin(), small.end(), [&large = large](const std::string& word) { return large.contains(word); });
}

std::size_t sharedCount(const std::set<std::string>& a, const std::set<std::string>& b) {
    const auto& [small, large] = a.size() <= b.size() ? std::tie(a, b) : std::tie(b, a);
    return static_cast<std::size_t>(
        std::count_if(small.begin(), small.end(), [&large = large](const std::string& word) { return large.contains(word); }));
}

}  // namespace ondrika::WordSets
