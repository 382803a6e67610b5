#include "source/SourceHeader.h"

#include "platform/file_io.h"
#include "source/LineReader.h"

namespace rq {

namespace {

bool isAscii(std::string_view s) noexcept {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::string readHeaderLine(const std::string& path, SourceEncoding encoding) {
    const std::string head = readFirstLineBytes(path);
    // readFirstLineBytes stops only at a chunk with a CR or a Ctrl-Z, or at
    // the end: when the counting bytes hold no CR, they are the whole file.
    const std::string_view counted = cutAtEndOfFile(head);
    const LineEnd lineEnd = lineEndOf(counted);
    const bool whole = lineEnd == LineEnd::Lf;
    const bool mark = startsWithUtf8Mark(counted);

    // The first line as the file's bytes, a mark still in front.
    const std::string_view first = counted.substr(0, counted.find(lineEndByte(lineEnd)));

    TextEncoding used = TextEncoding::ShiftJis;
    if (encoding == SourceEncoding::Utf8 || (encoding == SourceEncoding::Auto && mark)) {
        used = TextEncoding::Utf8;
    } else if (encoding == SourceEncoding::Auto && !isAscii(first)) {
        // ASCII reads the same either way; otherwise the file decides.
        const Utf8Scan scan = scanUtf8(first);
        if (scan.valid) {
            if (whole) {
                used = decideFormat(encoding, counted).encoding;
            } else if (fileLooksUtf8(path)) {
                used = TextEncoding::Utf8;
            }
        }
    }
    if (used == TextEncoding::ShiftJis) return std::string(first);
    const std::size_t skip = mark ? kUtf8Mark.size() : 0;
    return utf8LineToCp932(first.substr(skip), skip);
}

}  // namespace rq
