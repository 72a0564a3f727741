#pragma once

#include <array>

// Words the generated market questions of the benchmarks are built from: assets, months, teams and
// people, repeated so that a question shares words with many others, as on the venues.
namespace ondrika::bench::words {

inline constexpr std::array assets = {"Bitcoin", "Ethereum", "Solana", "XRP", "Dogecoin", "Cardano", "BNB", "Avalanche"};
inline constexpr std::array months = {"January", "February", "March", "April", "May", "June",
                                      "July", "August", "September", "October", "November", "December"};
inline constexpr std::array teams = {"Lakers", "Celtics", "Warriors", "Knicks", "Eagles", "Chiefs", "Arsenal",
                                     "Chelsea", "Real Madrid", "Barcelona", "Yankees", "Dodgers"};
inline constexpr std::array people = {"Alice Moreno", "Bram Keller", "Chen Wei", "Dana Ortiz", "Emil Novak",
                                      "Farah Haddad", "Goran Ilic", "Hana Sato"};

}  // namespace ondrika::bench::words
