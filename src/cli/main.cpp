// rowquill-cli: the converter without a window, on the same core as rowquill.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/CliError.h"
#include "cli/CliOptions.h"
#include "cli/Convert.h"
#include "cli/HelpText.h"

namespace {

int fail(int status, const std::string& message) {
    std::fprintf(stderr, "rowquill-cli: %s\n", message.c_str());
    return status;
}

int printText(const char* text) {
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return fail(rq::cli::kExitFileError, "標準出力に書き込めません");
    return rq::cli::kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace rq::cli;
    try {
        const CliOptions options = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
        switch (options.mode) {
            case Mode::Help:
                return printText(kHelpText);
            case Mode::Version:
                return printText(kVersionText);
            case Mode::Convert:
                convert(options);
                return kExitWritten;
        }
    } catch (const CliError& e) {
        return fail(e.status(), e.what());
    } catch (const std::bad_alloc&) {
        return fail(kExitFileError, "メモリが足りません");
    } catch (const std::exception& e) {
        return fail(kExitFileError, e.what());
    }
    return kExitWritten;
}
