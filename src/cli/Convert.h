#pragma once
#include "cli/CliOptions.h"
#include "cli/Run.h"

namespace rq::cli {

// Checks the inputs, reads the source and writes the project file.
// Throws CliError for every failure; nothing is written unless all went well.
void convert(const CliOptions& options, const Hooks& hooks);

}  // namespace rq::cli
