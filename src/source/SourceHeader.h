#pragma once
// The header line of a source file, read on its own before the whole table.
#include <string>

#include "source/SourceDecoding.h"

namespace rq {

// The first line of the file under `path` as CP932 bytes, by the file's
// line-end rule and in the encoding `encoding` asks for (detected as the
// whole-file read would). Reads up to the first CR only, except where the
// answer depends on the rest: a file without CR, and a file without mark
// whose first line is multi-byte UTF-8 (the rest decides whether the file
// is UTF-8). Throws EInOutError or SourceDecodeError.
std::string readHeaderLine(const std::string& path, SourceEncoding encoding);

}  // namespace rq
