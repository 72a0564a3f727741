#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ondrika::testing {

// Runs `scenario` in a forked child that has a mount namespace of its own, in which a fresh tmpfs
// (mode 0700, plus `options` such as "size=1m") is mounted on `folder`, created if missing. Gives
// the scenario's result, 125 when it threw, 128 + the signal when the child was killed, or nothing
// when this system allows no such mount (only the superuser may make one, and not in every
// sandbox). The scenario runs in the child: it reports through its result, never through test
// assertions, and 77 is kept for "this mount cannot be made" (as for a read-only remount).
std::optional<int> inPrivateTmpfs(const std::filesystem::path& folder, const std::string& options,
                                  const std::function<int()>& scenario);

}  // namespace ondrika::testing
