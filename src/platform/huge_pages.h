#pragma once
// Huge-page advice for large heap blocks that fill page by page (a whole
// source file, the source table's offset arrays).
#include <cstddef>

namespace rq {

// Asks the system to back the block with 2 MiB pages where it can: filling
// 200 MB then takes about a hundred page faults instead of fifty thousand.
// Only advice: a no-op for blocks under 4 MiB, on systems without it, and
// when the kernel refuses.
void adviseHugePages(void* block, std::size_t bytes) noexcept;

}  // namespace rq
