#pragma once
// A source table made from bytes in memory, through the reader every file
// goes through (SourceTable::load over a MemorySource).
#include <string_view>

#include "source/ReadSource.h"
#include "source/SourceTable.h"

namespace rq::testing {

inline SourceTable tableOf(std::string_view bytes, SourceEncoding encoding = SourceEncoding::Auto,
                           const LoadOptions& options = {}) {
    MemorySource source(bytes);
    return SourceTable::load(source, encoding, options);
}

}  // namespace rq::testing
