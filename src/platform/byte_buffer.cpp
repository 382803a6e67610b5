/*
 * Keeps the bytes in one realloc-managed block whose pointer is null exactly when the size is 0,
 * so a moved-from or emptied buffer can be freed or resized again.
 */
#include "platform/byte_buffer.h"

#include <cstdlib>
#include <new>

#include "platform/huge_pages.h"

namespace rq {

ByteBuffer::ByteBuffer(std::size_t size) { resize(size); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

void ByteBuffer::resize(std::size_t newSize) {
    // realloc may return null for size 0, which the check below would take for exhausted memory.
    if (newSize == 0) {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
        return;
    }
    void* block = std::realloc(data_, newSize);
    // A failed realloc leaves the old block, data_ and size_ as they were.
    if (!block) throw std::bad_alloc();
    data_ = static_cast<char*>(block);
    size_ = newSize;
    // A whole source file lands in this block.
    adviseHugePages(data_, newSize);
}

void ByteBuffer::shrink(std::size_t newSize) {
    if (newSize >= size_) return;
    // From 200 MiB, cutting 20 MiB only lowers size_ (under an eighth, 25 MiB); cutting 30 MiB
    // reallocates.
    const std::size_t cut = size_ - newSize;
    // Small cuts keep the block: moving it would cost more than it frees.
    if (newSize == 0 || (cut >= (std::size_t{1} << 20) && cut >= size_ / 8)) {
        resize(newSize);
    } else {
        size_ = newSize;
    }
}

}  // namespace rq
