#pragma once
// The whole command-line tool behind its main(): arguments in, exit status
// out, every failure a message on stderr.
#include <functional>

namespace rq::cli {

// Places in a run where a test program built on the tool may step in; the
// shipped tool sets none.
struct Hooks {
    // After the first pass over the source, before the second.
    std::function<void()> betweenPasses;
};

int run(int argc, char** argv, const Hooks& hooks);

}  // namespace rq::cli
