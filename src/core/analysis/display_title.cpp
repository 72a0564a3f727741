#include "core/analysis/display_title.h"

#include <algorithm>
#include <cstddef>

#include "core/util/regex.h"
#include "core/util/text.h"

namespace ondrika::DisplayTitle {
namespace {

constexpr std::string_view kWill = "Will ";
constexpr std::string_view kPriceOf = "the price of ";
constexpr std::string_view kThereBe = "there be ";

constexpr const char* kLevelPattern =
    R"(^((?:the )?[A-Z][\w.&'-]*(?: [A-Z][\w.&'-]*){0,3}) be (above|below|over|under|between) (.+)$)";
constexpr const char* kBanks =
    "Fed|Federal Reserve|ECB|European Central Bank|Bank of England|BoE|Bank of Japan|BoJ|Bank of Canada|RBA|RBI|SNB";
constexpr const char* kCoins = "Bitcoin|Ethereum|Solana|XRP|Dogecoin|BTC|ETH|SOL|DOGE|BNB|Cardano|Litecoin";

// The table's keys as one alternation, longest first (keys of equal length keep their order), so
// that "dip below" is tried before "dip to" could stop short.
template <class Table>
std::string alternation(const Table& table) {
    std::vector<std::string_view> keys;
    for (const auto& [key, value] : table) keys.push_back(key);
    std::stable_sort(keys.begin(), keys.end(),
                     [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    std::string joined;
    for (const auto key : keys) {
        if (!joined.empty()) joined += '|';
        joined.append(key);
    }
    return joined;
}

template <class Table>
std::string lookUp(const Table& table, std::string_view key) {
    for (const auto& [from, to] : table) {
        if (from == key) return std::string(to);
    }
    return std::string(key);
}

// The text with its first character in upper case; the rest as it was.
std::string capitalized(std::string_view text) {
    const std::string first = Text::graphemePrefix(text, 1);
    return Text::uppercase(first) + std::string(text.substr(first.size()));
}

// The groups of the first match, "" for a group that took no part; nothing where there is no
// match or the search ran past its time limit.
std::optional<std::vector<std::string>> groupsOf(const Regex& regex, std::string_view text) {
    try {
        const auto found = regex.first(text);
        if (!found) return std::nullopt;
        std::vector<std::string> groups;
        for (const auto& group : found->groups) groups.push_back(group.value_or(""));
        return groups;
    } catch (const RegexError&) {
        return std::nullopt;
    }
}

// The short title's patterns, compiled once: a screen writes many titles at a time.
const Regex& levelRegex() {
    static const Regex regex(kLevelPattern);
    return regex;
}
const Regex& bankRegex() {
    static const Regex regex(std::string("^(?:the )?(") + kBanks + ") (" + alternation(bankVerbs) + ") (.+)$");
    return regex;
}
const Regex& coinRegex() {
    static const Regex regex(std::string("^(") + kCoins + ") (" + alternation(coinVerbs) + ") (.+)$");
    return regex;
}

}  // namespace

std::optional<std::vector<std::string>> match(std::string_view pattern, std::string_view text) {
    try {
        return groupsOf(Regex(pattern), text);
    } catch (const RegexError&) {
        return std::nullopt;
    }
}

std::string shortTitle(std::string_view title) {
    const std::string trimmed = Text::trim(title);
    if (!trimmed.starts_with(kWill)) {
        return trimmed.ends_with('?') ? trimmed.substr(0, trimmed.size() - 1) : trimmed;
    }

    std::string_view body = std::string_view(trimmed).substr(kWill.size());
    if (body.ends_with('?')) body.remove_suffix(1);
    body = Text::trimSpacesAndTabs(body);
    if (body.starts_with(kPriceOf)) body.remove_prefix(kPriceOf.size());

    if (body.starts_with(kThereBe)) return capitalized(body.substr(kThereBe.size()));

    if (const auto level = groupsOf(levelRegex(), body)) {
        std::string_view subject = (*level)[1];
        if (subject.starts_with("the ")) subject.remove_prefix(4);
        return capitalized(std::string(subject) + " " + (*level)[2] + " " + (*level)[3]);
    }

    if (const auto bank = groupsOf(bankRegex(), body)) {
        return (*bank)[1] + " " + lookUp(bankVerbs, (*bank)[2]) + " " + (*bank)[3];
    }

    if (const auto coin = groupsOf(coinRegex(), body)) {
        return (*coin)[1] + " " + lookUp(coinVerbs, (*coin)[2]) + " " + (*coin)[3];
    }

    return trimmed;
}

}  // namespace ondrika::DisplayTitle
