#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/evidence/source.h"
#include "core/util/json.h"

// The research sources the user added to markets: the document "research", an object from a
// market's id to its sources in the order they were added.
namespace ondrika::Research {

inline constexpr const char* storeKey = "research";

using Sources = std::map<std::string, std::vector<Source>>;

Json toJson(const Sources& research);
// Every source must read; one that does not fails the whole document (DecodeError naming it).
Sources fromJson(JsonView json);

}  // namespace ondrika::Research
