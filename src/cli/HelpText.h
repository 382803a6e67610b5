#pragma once
#include <string>

namespace rq::cli {

// The --help text (UTF-8).
extern const char* const kHelpText;
// The --version line: "rowquill-cli 1.00" and a line end.
std::string versionText();

}  // namespace rq::cli
