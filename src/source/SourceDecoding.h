#pragma once
// Converting UTF-8 text to CP932, the program's text code page: the
// scanners and converters that the source reader (SourcePieces.h) decodes a
// UTF-8 file with (source/utf8/, a file per kernel), and the refusal a stop
// of theirs becomes.
#include <cstddef>
#include <string_view>

#include "source/SourceFormat.h"
#include "source/utf8/Utf8ToCp932.h"

namespace rq {

// The SourceDecodeError for a conversion stopped at `step`, where `done` is
// all output so far and `fileOffset` the file offset of the stop.
SourceDecodeError decodeErrorAt(const Utf8Step& step, std::string_view done, LineEnd lineEnd,
                                unsigned char byte, std::size_t fileOffset);

}  // namespace rq
