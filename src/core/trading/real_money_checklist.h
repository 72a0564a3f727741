#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/models/endpoints.h"

// The fixed texts of the real-money test checklist the settings show: a one-dollar round trip.
namespace ondrika::RealMoneyChecklist {

inline constexpr const char* title = "Real-money test checklist";
inline constexpr const char* intro =
    "A quick check with about $1, for anyone in a country where Polymarket accepts orders.";

// The seven steps, in order, naming the venue's website.
std::vector<std::string> steps(const Endpoints& endpoints = Endpoints());
// What to send, and never send, to the support address when a step fails.
std::string ifSomethingFails(std::string_view supportAddress);

}  // namespace ondrika::RealMoneyChecklist
