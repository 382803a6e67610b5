#pragma once
#include <cstddef>
#include <string_view>

namespace rq {

// A heap block of bytes; not zero-initialised (a 200 MB file is read straight
// into it). The parser may compact it in place, so data() is writable.
class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t size);
    ByteBuffer(ByteBuffer&&) noexcept;
    ByteBuffer& operator=(ByteBuffer&&) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    char* data() noexcept { return data_; }
    const char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::string_view view() const noexcept { return {data_, size_}; }
    // Shrinks the logical size (and returns memory to the system when the
    // cut is large).
    void shrink(std::size_t newSize);
    void resize(std::size_t newSize);  // may move the block

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace rq
