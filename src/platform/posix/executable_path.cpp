/*
 * Reads the running program's path from /proc, giving an empty string on failure.
 */
#include <unistd.h>

#include "platform/program_dir.h"

namespace rq::detail {

std::string executablePath() {
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return {};
        // readlink cuts silently, so a completely filled buffer may hold a cut path and is
        // doubled.
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace rq::detail
