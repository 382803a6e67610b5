#pragma once
// Growable arrays of offsets for the source table.
//
// PodArray grows with realloc rather than new-copy-delete: for large blocks
// the C library moves the pages instead of copying them, so growing never
// holds the old and the new block at once, and shrinkToFit() hands the
// unused tail back.
//
// OffsetArray stores 32-bit values while the table's bytes fit in 4 GiB and
// 64-bit values beyond; the width is chosen before the first value.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/huge_pages.h"

namespace rq {

template <class T>
class PodArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodArray() = default;
    PodArray(PodArray&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)),
          size_(std::exchange(o.size_, 0)),
          cap_(std::exchange(o.cap_, 0)) {}
    PodArray& operator=(PodArray&& o) noexcept {
        if (this != &o) {
            std::free(data_);
            data_ = std::exchange(o.data_, nullptr);
            size_ = std::exchange(o.size_, 0);
            cap_ = std::exchange(o.cap_, 0);
        }
        return *this;
    }
    PodArray(const PodArray&) = delete;
    PodArray& operator=(const PodArray&) = delete;
    ~PodArray() { std::free(data_); }

    void reserve(std::size_t n) {
        if (n > cap_) setCapacity(n);
    }
    void push_back(T v) {
        if (size_ == cap_) setCapacity(cap_ < 512 ? 1024 : cap_ * 2);
        data_[size_++] = v;
    }
    T operator[](std::size_t i) const noexcept { return data_[i]; }
    void set(std::size_t i, T v) noexcept { data_[i] = v; }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return cap_; }
    void truncate(std::size_t n) noexcept {
        if (n < size_) size_ = n;
    }
    void shrinkToFit() {
        if (size_ < cap_) setCapacity(size_);
    }

private:
    void setCapacity(std::size_t n) {
        if (n == 0) {
            std::free(data_);
            data_ = nullptr;
            cap_ = 0;
            return;
        }
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* block = std::realloc(data_, n * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        data_ = static_cast<T*>(block);
        cap_ = n;
        adviseHugePages(block, n * sizeof(T));
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

class OffsetArray {
public:
    void setWide(bool wide) noexcept { wide_ = wide; }
    bool wide() const noexcept { return wide_; }

    template <class T>
    PodArray<T>& as() noexcept {
        if constexpr (std::is_same_v<T, std::uint32_t>)
            return w32_;
        else
            return w64_;
    }

    // Empties the array (keeping its memory); the width may then change.
    void clear() noexcept {
        w32_.truncate(0);
        w64_.truncate(0);
    }
    void push(std::uint64_t v) {
        if (wide_)
            w64_.push_back(v);
        else
            w32_.push_back(static_cast<std::uint32_t>(v));
    }
    std::uint64_t operator[](std::size_t i) const noexcept { return wide_ ? w64_[i] : w32_[i]; }
    void set(std::size_t i, std::uint64_t v) noexcept {
        if (wide_)
            w64_.set(i, v);
        else
            w32_.set(i, static_cast<std::uint32_t>(v));
    }
    std::size_t size() const noexcept { return wide_ ? w64_.size() : w32_.size(); }
    std::size_t capacityBytes() const noexcept { return w32_.capacity() * 4 + w64_.capacity() * 8; }
    void truncate(std::size_t n) noexcept {
        w32_.truncate(n);
        w64_.truncate(n);
    }
    void shrinkToFit() {
        w32_.shrinkToFit();
        w64_.shrinkToFit();
    }

private:
    bool wide_ = false;
    PodArray<std::uint32_t> w32_;
    PodArray<std::uint64_t> w64_;
};

}  // namespace rq
