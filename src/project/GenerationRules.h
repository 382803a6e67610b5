#pragma once
// Rules shared by the window's generation command and the command-line tool.
#include <string>
#include <string_view>

namespace rq {

// Removes leading and trailing bytes of code 32 or below.
std::string_view trimControls(std::string_view text);

// True when the file name's extension, folded to capitals, is ".R7": the
// part from its last "." on, provided no "/" follows that dot.
bool isR7Source(std::string_view fileName);

// True when the text holds CR or LF. The project title and the copyright
// notice are one line each in the project file, so such a text is refused.
bool hasLineBreak(std::string_view text);

}  // namespace rq
