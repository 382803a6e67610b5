#pragma once
// The fields of one line, for readers that hand lines over one at a time
// without holding the table: each field a stretch [begin, end) of one block
// of bytes, kept as two offsets from the block's start, or, for fields
// copied back to back into a block of their own, as its end alone. That is
// 8 bytes a field (4 when copied; twice that for a block of 4 GiB or more)
// and no string per field, so a line of ten million one-byte fields costs
// about 80 MB beyond its bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "source/OffsetArray.h"

namespace rq {

class LineFields {
public:
    LineFields() = default;
    LineFields(LineFields&&) noexcept = default;
    LineFields& operator=(LineFields&&) noexcept = default;

    // Fields that are copies of `fields`, held in a block of their own.
    static LineFields copyOf(std::span<const std::string_view> fields);

    // Starts over with no field, in the bytes base[0 .. blockBytes).
    void start(const char* base, std::uint64_t blockBytes) noexcept {
        own_.reset();
        backToBack_ = false;
        base_ = base;
        spans_.clear();
        spans_.setWide(blockBytes > UINT32_MAX);
    }
    // Starts over in a block the fields keep alive, where each field
    // starts where the one before it ends (add() then takes ends only).
    void startOwning(std::shared_ptr<const char[]> block, std::uint64_t blockBytes) noexcept {
        start(block.get(), blockBytes);
        own_ = std::move(block);
        backToBack_ = true;
    }
    // No field, the same bytes.
    void clear() noexcept { spans_.clear(); }
    void add(std::uint64_t begin, std::uint64_t end) {
        if (!backToBack_) spans_.push(begin);
        spans_.push(end);
    }

    std::size_t size() const noexcept { return backToBack_ ? spans_.size() : spans_.size() / 2; }
    bool empty() const noexcept { return spans_.size() == 0; }
    std::string_view operator[](std::size_t i) const noexcept {
        std::uint64_t begin, end;
        if (backToBack_) {
            begin = i == 0 ? 0 : spans_[i - 1];
            end = spans_[i];
        } else {
            begin = spans_[2 * i];
            end = spans_[2 * i + 1];
        }
        return {base_ + begin, static_cast<std::size_t>(end - begin)};
    }
    // Field c (from 0), or nothing past the last field.
    std::string_view at(std::size_t i) const noexcept { return i < size() ? (*this)[i] : std::string_view(); }

private:
    std::shared_ptr<const char[]> own_;
    const char* base_ = nullptr;
    bool backToBack_ = false;
    OffsetArray spans_;
};

}  // namespace rq
