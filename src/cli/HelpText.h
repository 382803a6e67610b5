#pragma once
namespace rq::cli {

// The --help text (UTF-8) and the --version line.
extern const char* const kHelpText;
extern const char* const kVersionText;

}  // namespace rq::cli
