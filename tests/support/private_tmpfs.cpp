#include "support/private_tmpfs.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace ondrika::testing {
namespace {

constexpr int noMount = 77;

int runInChild(const std::filesystem::path& folder, const std::string& options, const std::function<int()>& scenario) {
    if (::unshare(CLONE_NEWNS) != 0) return noMount;
    // Mounts made from here on stay in this namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return noMount;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string data = options.empty() ? "mode=0700" : "mode=0700," + options;
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, data.c_str()) != 0) return noMount;
    try {
        return scenario();
    } catch (...) {
        return 125;
    }
}

}  // namespace

std::optional<int> inPrivateTmpfs(const std::filesystem::path& folder, const std::string& options,
                                  const std::function<int()>& scenario) {
    if (::geteuid() != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) ::_exit(runInChild(folder, options, scenario));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    if (WEXITSTATUS(status) == noMount) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace ondrika::testing
