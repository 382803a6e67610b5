#pragma once
// The command line of rowquill-cli, parsed by hand:
//   rowquill-cli SOURCE -o PROJECT --title TEXT --copyright TEXT
//                [--title-column N] [--explanation-column N] [--keyword-column N]
//                [--line-break TEXT] [--encoding auto|shift-jis|utf-8] [--quiet]
//   rowquill-cli --help | --version
// Long options take their value as "--opt value" or "--opt=value"; "-o" takes
// the next argument; "--" ends the options.
#include <optional>
#include <string>
#include <vector>

#include "source/SourceFormat.h"

namespace rq::cli {

enum class Mode { Convert, Help, Version };

// A column number and the text it was typed as (for messages: a number too
// large for 64 bits is shown as typed, not as the value it was capped to).
struct ColumnNumber {
    unsigned long long value = 0;
    std::string typed;
};

struct CliOptions {
    Mode mode = Mode::Convert;
    std::optional<std::string> source;
    std::optional<std::string> output;
    std::optional<std::string> title;      // UTF-8 as given
    std::optional<std::string> copyright;  // UTF-8 as given
    std::optional<std::string> lineBreak;  // UTF-8; given at all answers the R7 rule
    // Column numbers as typed (1 = first header field); range-checked once the
    // header is known. Unset means the default.
    std::optional<ColumnNumber> titleColumn;
    std::optional<ColumnNumber> explanationColumn;
    std::optional<ColumnNumber> keywordColumn;
    // How the source's bytes are taken; unset means auto.
    std::optional<SourceEncoding> encoding;
    bool quiet = false;
};

// Parses argv[1..]. Throws CliError (exit status 2) for wrong usage.
CliOptions parseArguments(const std::vector<std::string>& args);

}  // namespace rq::cli
