#pragma once
// A command-line program's arguments and text output, the same on every
// system: arguments arrive as UTF-8, and UTF-8 text written to standard
// output or standard error shows correctly where it lands. On Windows the
// arguments are read as the UTF-16 command line, and text written to a
// console goes as UTF-16 (WriteConsoleW), since a console's code page
// (often 932 or 437) would garble UTF-8 bytes; text written to a file or a
// pipe is the UTF-8 bytes on every system.
#include <string>
#include <string_view>
#include <vector>

namespace rq::console {

// The arguments after the program's name, UTF-8.
std::vector<std::string> arguments(int argc, char** argv);

enum class Stream { Out, Err };
// Writes all of `utf8` and flushes; false when the write failed.
bool write(Stream stream, std::string_view utf8);
// True when standard error is a terminal or a console.
bool stderrIsTerminal();

// A write past the file size limit (ulimit -f on POSIX systems) fails with
// an error instead of the signal ending the program without a word.
void reportFileSizeLimitAsError();

}  // namespace rq::console
