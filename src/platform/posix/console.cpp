/*
 * Passes on the command line, writes text to standard output or standard error, and adjusts how
 * the process meets terminals and size limits.
 */
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "platform/console.h"

namespace rq::console {

std::vector<std::string> arguments(int argc, char** argv) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }

bool write(Stream stream, std::string_view utf8) {
    std::FILE* f = stream == Stream::Out ? stdout : stderr;
    if (!utf8.empty() && std::fwrite(utf8.data(), 1, utf8.size(), f) != utf8.size()) return false;
    return std::fflush(f) == 0 && !std::ferror(f);
}

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// Once SIGXFSZ is ignored, a write past the limit fails with EFBIG instead of killing the process.
void reportFileSizeLimitAsError() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace rq::console
