#pragma once
// The program's text code page, CP932 (Shift-JIS as Windows has it).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rq::cp932 {

// CP932 bytes to UTF-8 for display; a byte sequence that does not decode is
// shown as U+FFFD and decoding goes on after it.
std::string toUtf8(std::string_view cp932);

// Result of encoding UTF-8 text into CP932.
struct Encoded {
    std::string bytes;                       // valid when ok()
    std::optional<char32_t> unencodable;     // first character CP932 lacks
    bool invalidUtf8 = false;                // the stop is bytes that are not
                                             // UTF-8 (unencodable is U+FFFD)
    bool ok() const { return !unencodable; }
};
Encoded fromUtf8(std::string_view utf8);

// Number of bytes a double-byte-aware scan sees as a lead byte at `b`.
inline bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace rq::cp932
