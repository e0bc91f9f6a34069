#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>

namespace kestrova {

// A growing list of move-only values whose first N live inside the owner:
// most scene nodes hold one or two components, and a match builds hundreds
// of nodes, so those lists then cost no allocation of their own.
template <class T, std::size_t N>
class InlineList {
public:
    InlineList() = default;
    InlineList(const InlineList&) = delete;
    InlineList& operator=(const InlineList&) = delete;
    ~InlineList() { clear(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& back() { return data()[size_ - 1]; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    std::span<const T> view() const { return {data(), size_}; }

    void push_back(T&& value) {
        if (size_ == capacity_) grow();
        data()[size_++] = std::move(value);
    }

    // Front to back, each value gone while the list still holds the others,
    // as a vector's clear does.
    void clear() {
        T* d = data();
        for (std::size_t i = 0; i < size_; ++i) {
            std::destroy_at(&d[i]);
            std::construct_at(&d[i]);
        }
        size_ = 0;
    }

private:
    T* data() { return heap_ ? heap_.get() : local_.data(); }
    const T* data() const { return heap_ ? heap_.get() : local_.data(); }

    void grow() {
        const std::size_t capacity = capacity_ * 2;
        auto bigger = std::make_unique<T[]>(capacity);
        T* d = data();
        for (std::size_t i = 0; i < size_; ++i) bigger[i] = std::move(d[i]);
        heap_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::array<T, N> local_{};
    std::unique_ptr<T[]> heap_;
    std::size_t size_ = 0;
    std::size_t capacity_ = N;
};

}  // namespace kestrova
