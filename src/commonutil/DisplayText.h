#pragma once
// Text from outside the program (a file name, an option as typed, a
// header field) made safe to show on one line of a terminal or a box.
//
// The input is bytes, meant to be UTF-8 but not trusted to be. Each of these
// is shown as its bytes, every byte as \xHH (two upper-case hex digits), the
// form C0 controls always had in rowquill-cli's messages:
//   - C0 controls (0x00-0x1F) and DEL (0x7F): "a\nb" -> "a\x0Ab";
//   - C1 controls, U+0080-U+009F (C2 80 - C2 9F), which some terminals obey
//     as commands (U+009B is an 8-bit CSI): U+009B -> "\xC2\x9B";
//   - any byte that is not part of a well-formed UTF-8 sequence (a lone
//     0x9B, 0xFF, an overlong form, a surrogate, a cut sequence): "\x9B";
//   - characters that reorder or break the line around them: the bidi
//     embeddings, overrides and isolates U+202A-U+202E and U+2066-U+2069,
//     the marks U+200E, U+200F and U+061C, the line and paragraph
//     separators U+2028 and U+2029: U+202E -> "\xE2\x80\xAE".
// A backslash is doubled ("\\") where it does not separate folders, so an
// escape can always be told from a name that holds "\x". The bytes form
// gives back the exact name: bash's $'...' and printf read it.
// Everything else, Japanese text included, passes unchanged.
#include <string>
#include <string_view>

namespace rq {

std::string displayText(std::string_view text);

}  // namespace rq
