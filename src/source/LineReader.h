#pragma once
// Source-file line rules (bytes). Everything from the first Ctrl-Z (0x1A) on
// is not part of the file, and the line end follows from the bytes before it:
//
//   a file that holds a CR anywhere (LineEnd::Cr):
//     CR ends a line; an LF right after that CR belongs to the line end;
//     any other LF is an ordinary byte ("a\nb\r\n" is the one line "a\nb");
//   a file without any CR (LineEnd::Lf):
//     LF ends a line ("a\nb\n" is the two lines "a" and "b"), except inside
//     quotes: an LF in a quoted field is text ("\"a\nb\",c\n" is one line
//     of the fields "a\nb" and "c"). The quote rules are the field
//     splitter's (FieldScanner.h), which applies both rules.
//
// Either way a line break at the very end is not followed by an extra empty
// line, and an empty file is one empty line. A CR-less file could only ever
// be one line under the first rule, so the second changes nothing for a file
// the first one reads into a table.
#include <cstddef>
#include <string_view>

namespace rq {

enum class LineEnd {
    Cr,  // CR or CR LF
    Lf,  // LF alone
};

// The byte that ends a line under the rule (under Cr, an LF right after it
// belongs to the same line end).
constexpr char lineEndByte(LineEnd rule) noexcept { return rule == LineEnd::Cr ? '\r' : '\n'; }

// The bytes of the file that count: everything before the first Ctrl-Z.
std::string_view cutAtEndOfFile(std::string_view data);

}  // namespace rq
