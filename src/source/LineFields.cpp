/*
 * Sums the sizes first, so one block holds every copy and the offset width is settled before the
 * first add().
 */
#include "source/LineFields.h"

#include <cstring>

namespace rq {

LineFields LineFields::copyOf(std::span<const std::string_view> fields) {
    std::uint64_t bytes = 0;
    for (const std::string_view f : fields) bytes += f.size();
    std::shared_ptr<char[]> block(new char[bytes + 1]);
    LineFields out;
    out.startOwning(block, bytes);
    std::uint64_t at = 0;
    for (const std::string_view f : fields) {
        if (!f.empty()) std::memcpy(block.get() + at, f.data(), f.size());
        // Back to back, the begin is not stored: sizes 2, 0, 3 leave 2, 2, 5.
        out.add(at, at + f.size());
        at += f.size();
    }
    return out;
}

}  // namespace rq
