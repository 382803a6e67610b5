#pragma once
// TEXT options arrive as UTF-8 (the terminal's encoding) and are written to
// the project file as CP932 bytes.
#include <string>
#include <string_view>

namespace rq::cli {

// CP932 bytes of `utf8`. Throws CliError (status 2) naming the first
// character CP932 lacks, its code point and the option.
std::string toCp932(std::string_view option, std::string_view utf8);

// UTF-8 form of one code point (for messages).
std::string utf8Of(char32_t cp);

}  // namespace rq::cli
