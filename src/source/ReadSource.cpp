/*
 * Copies stretches of an in-memory source out by offset, keeping no read position.
 */
#include "source/ReadSource.h"

#include <algorithm>
#include <cstring>

namespace rq {

std::size_t MemorySource::readAt(std::uint64_t offset, char* buffer, std::size_t n) {
    // Past this check the narrowing cast is exact and the subtraction cannot wrap.
    if (offset >= bytes_.size()) return 0;
    const std::size_t got = std::min<std::size_t>(n, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes_.data() + offset, got);
    return got;
}

}  // namespace rq
