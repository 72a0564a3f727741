#include "core/util/link_finder.h"

#include <algorithm>

namespace ondrika::LinkFinder {
namespace {

bool isASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isASCIIAlnum(char c) { return isASCIILetter(c) || (c >= '0' && c <= '9'); }

// The length of "http://" or "https://" (either case) at `at`, or 0.
std::size_t schemeLength(std::string_view text, std::size_t at) {
    for (const std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
        if (text.size() - at < scheme.size()) continue;
        const bool same = std::equal(scheme.begin(), scheme.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                                     [](char a, char b) { return a == (isASCIILetter(b) ? (b | 0x20) : b); });
        if (same) return scheme.size();
    }
    return 0;
}

// Punctuation that ends a sentence or wraps a link rather than belonging to it.
std::string_view withoutTrailingPunctuation(std::string_view link) {
    // Closing brackets are dropped only while they outnumber their opening partners.
    auto surplus = [&](char close, char open) {
        return std::count(link.begin(), link.end(), close) - std::count(link.begin(), link.end(), open);
    };
    auto parentheses = surplus(')', '(');
    auto brackets = surplus(']', '[');
    while (!link.empty()) {
        const char last = link.back();
        if (last == ')' && parentheses > 0) --parentheses;
        else if (last == ']' && brackets > 0) --brackets;
        else if (std::string_view(".,:;!?'*").find(last) == std::string_view::npos) break;
        link.remove_suffix(1);
    }
    return link;
}

// True when `link` begins with a host name of two or more labels, the last of two or more
// letters, followed by nothing or by a path, query, fragment or port.
bool beginsWithHostName(std::string_view link) {
    std::size_t at = 0;
    std::size_t labels = 0;
    std::string_view last;
    for (;;) {
        const std::size_t start = at;
        while (at < link.size() && (isASCIIAlnum(link[at]) || link[at] == '-')) ++at;
        if (at == start) return false;
        last = link.substr(start, at - start);
        ++labels;
        if (at + 1 < link.size() && link[at] == '.' && isASCIIAlnum(link[at + 1])) {
            ++at;
            continue;
        }
        break;
    }
    const bool topLevel = last.size() >= 2 && std::all_of(last.begin(), last.end(), isASCIILetter);
    return labels >= 2 && topLevel && (at == link.size() || std::string_view("/?#:").find(link[at]) != std::string_view::npos);
}

// One stretch of URL characters: the links it holds, by the rules of the header.
void collect(std::string_view run, std::size_t runOffset, std::vector<Link>& links) {
    std::vector<std::size_t> schemes;
    for (std::size_t at = 0; at < run.size();) {
        const std::size_t length = schemeLength(run, at);
        if (length == 0) {
            ++at;
            continue;
        }
        schemes.push_back(at);
        at += length;
    }

    // Before the first scheme (or the whole stretch without one): a link without a scheme.
    std::string_view bare = run.substr(0, schemes.empty() ? run.size() : schemes.front());
    std::size_t bareOffset = runOffset;
    while (!bare.empty() && !isASCIIAlnum(bare.front())) {
        bare.remove_prefix(1);
        ++bareOffset;
    }
    bare = withoutTrailingPunctuation(bare);
    if (beginsWithHostName(bare)) {
        if (auto address = parseWebAddress("https://" + std::string(bare)))
            links.push_back({bareOffset, std::string(bare), std::move(*address)});
    }

    for (std::size_t i = 0; i < schemes.size(); ++i) {
        const std::size_t end = i + 1 < schemes.size() ? schemes[i + 1] : run.size();
        const std::string_view link = withoutTrailingPunctuation(run.substr(schemes[i], end - schemes[i]));
        if (auto address = parseWebAddress(link)) links.push_back({runOffset + schemes[i], std::string(link), std::move(*address)});
    }
}

}  // namespace

std::vector<Link> find(std::string_view text) {
    std::vector<Link> links;
    for (std::size_t at = 0; at < text.size();) {
        if (!isURLCharacter(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && isURLCharacter(text[end])) ++end;
        collect(text.substr(at, end - at), at, links);
        at = end;
    }
    return links;
}

}  // namespace ondrika::LinkFinder
