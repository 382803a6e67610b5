/*
 * Cuts a view at its first Ctrl-Z without copying any bytes.
 */
#include "source/LineReader.h"

#include <cstring>

namespace rq {

std::string_view cutAtEndOfFile(std::string_view data) {
    // An empty view's data() may be null, which memchr must not get.
    if (data.empty()) return data;
    const void* eof = std::memchr(data.data(), 0x1A, data.size());
    if (eof == nullptr) return data;
    return data.substr(0, static_cast<std::size_t>(static_cast<const char*>(eof) - data.data()));
}

}  // namespace rq
