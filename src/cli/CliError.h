#pragma once
// A failure that ends the tool: the exit status and the one line for stderr
// (without the "rowquill-cli: " prefix, which main adds).
#include <stdexcept>
#include <string>

namespace rq::cli {

enum ExitStatus : int {
    kExitWritten = 0,
    kExitFileError = 1,
    kExitUsage = 2,  // wrong usage or refused input
};

class CliError : public std::runtime_error {
public:
    CliError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

// "使い方は rowquill-cli --help を見てください" appended to usage errors.
std::string withHelpHint(const std::string& message);

}  // namespace rq::cli
