#pragma once
// The fields of one line, for readers that hand lines over one at a time
// without holding the table: each field a stretch [begin, end) of one block
// of bytes, kept as offsets from the block's start in one of three layouts:
//   pairs      - begin and end (8 bytes a field);
//   back to back - fields copied one after the other into a block of their
//                own: each field's end alone (4 bytes);
//   separated  - fields left where a line had them, one byte (the comma)
//                between each and the next: each field's begin alone, and
//                after the last the line's end + 1 (4 bytes); turned into
//                pairs (toPairs()) once a field is shorter than its bytes.
// Twice that for a block of 4 GiB or more, and no string per field, so a
// line of ten million one-byte fields costs about 40 MB beyond its bytes.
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
        layout_ = Layout::Pairs;
        base_ = base;
        spans_.clear();
        spans_.setWide(blockBytes > UINT32_MAX);
    }
    // Starts over in a block the fields keep alive, where each field
    // starts where the one before it ends (add() then takes ends only).
    void startOwning(std::shared_ptr<const char[]> block, std::uint64_t blockBytes) noexcept {
        start(block.get(), blockBytes);
        own_ = std::move(block);
        layout_ = Layout::BackToBack;
    }
    // Starts over in the bytes base[0 .. blockBytes), for fields one byte
    // apart: addSeparated() each field's begin, then endLine() the last
    // field's end. Nothing is a field until endLine().
    void startSeparated(const char* base, std::uint64_t blockBytes) noexcept {
        start(base, blockBytes + 1);  // the offset after the last field's end
        layout_ = Layout::Separated;
    }
    // No field, the same bytes.
    void clear() noexcept { spans_.clear(); }
    void add(std::uint64_t begin, std::uint64_t end) {
        if (layout_ == Layout::Pairs) spans_.push(begin);
        spans_.push(end);
    }
    // A field that ends one byte before the next one's begin (separated).
    void addSeparated(std::uint64_t begin) { spans_.push(begin); }
    void endLine(std::uint64_t lastEnd) { spans_.push(lastEnd + 1); }
    bool separated() const noexcept { return layout_ == Layout::Separated; }
    // No field, the same bytes, the separated layout again.
    void clearSeparated() noexcept {
        spans_.clear();
        layout_ = Layout::Separated;
    }
    // The separated fields added so far as pairs, the last of them ending
    // at `lastEnd`; add() takes both offsets from here on.
    void toPairs(std::uint64_t lastEnd) {
        const std::size_t n = spans_.size();
        for (std::size_t i = 0; i < n; ++i) spans_.push(0);
        for (std::size_t i = n; i-- > 0;) {
            const std::uint64_t end = i + 1 < n ? spans_[i + 1] - 1 : lastEnd;
            spans_.set(2 * i + 1, end);
            spans_.set(2 * i, spans_[i]);
        }
        layout_ = Layout::Pairs;
    }

    std::size_t size() const noexcept {
        if (layout_ == Layout::Separated) return spans_.size() == 0 ? 0 : spans_.size() - 1;
        return layout_ == Layout::BackToBack ? spans_.size() : spans_.size() / 2;
    }
    bool empty() const noexcept { return size() == 0; }
    std::string_view operator[](std::size_t i) const noexcept {
        std::uint64_t begin, end;
        if (layout_ == Layout::Separated) {
            begin = spans_[i];
            end = spans_[i + 1] - 1;
        } else if (layout_ == Layout::BackToBack) {
            begin = i == 0 ? 0 : spans_[i - 1];
            end = spans_[i];
        } else {
            begin = spans_[2 * i];
            end = spans_[2 * i + 1];
        }
        return {base_ + begin, static_cast<std::size_t>(end - begin)};
    }
    // The bytes the offsets take, room to grow included.
    std::size_t offsetBytes() const noexcept { return spans_.capacityBytes(); }
    // Field c (from 0), or nothing past the last field.
    std::string_view at(std::size_t i) const noexcept { return i < size() ? (*this)[i] : std::string_view(); }

private:
    enum class Layout { Pairs, BackToBack, Separated };
    std::shared_ptr<const char[]> own_;
    const char* base_ = nullptr;
    Layout layout_ = Layout::Pairs;
    OffsetArray spans_;
};

}  // namespace rq
