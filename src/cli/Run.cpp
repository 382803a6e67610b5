#include "cli/Run.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/CliError.h"
#include "cli/CliOptions.h"
#include "cli/Convert.h"
#include "cli/HelpText.h"
#include "commonutil/DisplayText.h"
#include "platform/console.h"

namespace {

// A message may quote a file name or an option as given: displayText keeps
// it one line that nothing in it can command or reorder.
int fail(int status, const std::string& message) {
    rq::console::write(rq::console::Stream::Err, "rowquill-cli: " + rq::displayText(message) + "\n");
    return status;
}

int printText(const char* text) {
    if (!rq::console::write(rq::console::Stream::Out, text))
        return fail(rq::cli::kExitFileError, "標準出力に書き込めません");
    return rq::cli::kExitWritten;
}

}  // namespace

namespace rq::cli {

int run(int argc, char** argv, const Hooks& hooks) {
    // Past a file size limit (ulimit -f) the write then fails and takes the
    // normal way out: a message, no temporary file, the old file kept.
    rq::console::reportFileSizeLimitAsError();
    try {
        const CliOptions options = parseArguments(rq::console::arguments(argc, argv));
        switch (options.mode) {
            case Mode::Help:
                return printText(kHelpText);
            case Mode::Version:
                return printText(versionText().c_str());
            case Mode::Convert:
                convert(options, hooks);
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

}  // namespace rq::cli
