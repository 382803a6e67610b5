#pragma once
// The header line of a source file, read on its own before the whole table.
#include <string>

#include "source/SourceFormat.h"

namespace rq {

// The first line of the file under `path` as CP932 bytes, through the same
// reader as the table (SourcePieces). Throws EInOutError or
// SourceDecodeError.
std::string readHeaderLine(const std::string& path, SourceEncoding encoding);

}  // namespace rq
