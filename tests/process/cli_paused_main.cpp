// rowquill-cli for tests: the same tool, stopped (SIGSTOP) between its two
// passes until the test that started it sends SIGCONT.
#include <csignal>

#include "cli/Run.h"

int main(int argc, char** argv) {
    return rq::cli::run(argc, argv, {.betweenPasses = [] { std::raise(SIGSTOP); }});
}
