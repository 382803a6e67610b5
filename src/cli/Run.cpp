#include "cli/Run.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/CliError.h"
#include "cli/CliOptions.h"
#include "cli/Convert.h"
#include "cli/HelpText.h"
#include "platform/console.h"
#include "platform/path_names.h"

namespace {

// A message may quote a file name or an option as given, and those may hold
// control characters: each is shown as \xHH (and a backslash as \\, where
// it is no separator of names), so every error stays one line and nothing
// reaches the terminal as a command.
std::string escapeControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\\' && !rq::kBackslashSeparates) {
            out += "\\\\";
        } else if (b < 0x20 || b == 0x7F) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", b);
            out += code;
        } else {
            out += ch;
        }
    }
    return out;
}

int fail(int status, const std::string& message) {
    rq::console::write(rq::console::Stream::Err, "rowquill-cli: " + escapeControls(message) + "\n");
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
