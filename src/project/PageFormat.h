#pragma once
// The lines of one help page in the project file, as the writer writes them
// and the preview reads them back (every line ends in CR LF):
//
//   //Page//
//   HLP000001                      the row's number, six digits or more
//   <title>
//   <keywords>
//   False
//   0
//   (two empty lines)
//   1                              the row's number
//   begin{
//   \keepn
//   {\f3\b\i\fs32\cf2 <title>}
//   \par\pard
//   <explanation>                  forced line breaks as CR LF
//   (an empty line)
//   \pard\brdrt\brdrdb\par\pard    when the table has other columns
//   {\b\i\cf5<header field>}       each other column: its label ...
//       <cell>                     ... and its value, four blanks in
//   }end
//   (an empty line)
#include <array>
#include <cstddef>
#include <string_view>

namespace rq::page {

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kStart = "//Page//";
inline constexpr std::string_view kNumberPrefix = "HLP";
// The lines between the keywords and the plain row number.
inline constexpr std::string_view kAfterKeywords = "False\r\n0\r\n\r\n\r\n";
inline constexpr std::string_view kBegin = "begin{";
inline constexpr std::string_view kKeepTogether = "\\keepn";
inline constexpr std::string_view kTitleOpen = "{\\f3\\b\\i\\fs32\\cf2 ";
inline constexpr std::string_view kTitleClose = "}";
inline constexpr std::string_view kBodyStart = "\\par\\pard";
inline constexpr std::string_view kSeparator = "\\pard\\brdrt\\brdrdb\\par\\pard";
inline constexpr std::string_view kLabelOpen = "{\\b\\i\\cf5";
inline constexpr std::string_view kLabelClose = "}";
inline constexpr std::string_view kValueIndent = "    ";
inline constexpr std::string_view kEnd = "}end";

// Line numbers (from 0) of the fixed lines from kStart to kBodyStart, and
// how many they are.
inline constexpr std::size_t kBeginLine = 9;
inline constexpr std::size_t kKeepTogetherLine = 10;
inline constexpr std::size_t kTitleLine = 11;
inline constexpr std::size_t kBodyStartLine = 12;
inline constexpr std::size_t kFixedLines = 13;

// Several of the texts above as one, made at compile time, so the writer
// adds a run of fixed lines in one step: joined<kBegin, kCrLf, ...>.
template <const std::string_view&... Parts>
struct Joined {
    static constexpr std::size_t kSize = (Parts.size() + ...);
    static constexpr std::array<char, kSize> kChars = [] {
        std::array<char, kSize> chars{};
        std::size_t at = 0;
        ((Parts.copy(chars.data() + at, Parts.size()), at += Parts.size()), ...);
        return chars;
    }();
};
template <const std::string_view&... Parts>
inline constexpr std::string_view joined{Joined<Parts...>::kChars.data(), Joined<Parts...>::kSize};

}  // namespace rq::page
