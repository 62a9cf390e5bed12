#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "reader/arena.hpp"
#include "reader/list.hpp"

namespace stockrill {

// Room for the lists being read, before they are copied into the arena at
// their exact size. Lists open and close in stack order: a nested list (the
// entries of a struct inside an array element, say) opens above its parent's
// elements and is closed before the parent takes its next element. One stack
// is reused from list to list, so reading a list allocates nothing but its
// final copy.
class ScratchStack {
 public:
  ScratchStack() = default;
  ScratchStack(const ScratchStack&) = delete;
  ScratchStack& operator=(const ScratchStack&) = delete;

  std::size_t top() const { return top_; }
  // Starts a list at the top, aligned for any element; returns its start.
  std::size_t open() {
    top_ = (top_ + kAlign - 1) & ~(kAlign - 1);
    reserve(top_);
    return top_;
  }
  // Room for `size` more bytes at the top, valid until the next push or allotment.
  std::byte* allot(std::size_t size) {
    if (capacity_ - top_ < size) reserve(top_ + size);
    std::byte* room = storage_.get() + top_;
    top_ += size;
    return room;
  }
  std::byte* at(std::size_t start) { return storage_.get() + start; }
  // Drops everything above `top`.
  void close(std::size_t top) { top_ = top; }

 private:
  static constexpr std::size_t kAlign = alignof(std::max_align_t);

  void reserve(std::size_t size) {
    if (size <= capacity_) return;
    std::size_t capacity = capacity_ == 0 ? 4096 : capacity_;
    while (capacity < size) capacity *= 2;
    auto storage = std::make_unique_for_overwrite<std::byte[]>(capacity);
    if (top_ != 0) std::memcpy(storage.get(), storage_.get(), top_);
    storage_ = std::move(storage);
    capacity_ = capacity;
  }

  std::unique_ptr<std::byte[]> storage_;
  std::size_t capacity_ = 0;
  std::size_t top_ = 0;
};

// One list under construction on a ScratchStack, as raw bytes. A builder
// that is not finished (a read that failed) gives its room back when it goes.
class RawListBuilder {
 public:
  explicit RawListBuilder(ScratchStack& stack)
      : stack_(stack), below_(stack.top()), start_(stack.open()) {}
  RawListBuilder(const RawListBuilder&) = delete;
  RawListBuilder& operator=(const RawListBuilder&) = delete;
  ~RawListBuilder() { stack_.close(below_); }

  void push(const void* bytes, std::size_t size) { std::memcpy(stack_.allot(size), bytes, size); }
  std::byte* allot(std::size_t size) { return stack_.allot(size); }
  // What has been pushed so far; valid until the next push.
  std::byte* bytes() { return stack_.at(start_); }

 private:
  ScratchStack& stack_;
  std::size_t below_;  // the top before this list began
  std::size_t start_;
};

// The same for elements of one type.
template <class T>
class ListBuilder {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  explicit ListBuilder(ScratchStack& stack) : elements_(stack) {}

  // Builds the next element in place from `args`: an element assembled elsewhere and copied in
  // is read back wider than it was written, a stall for every element.
  template <class... Args>
  void push(Args&&... args) {
    ::new (elements_.allot(sizeof(T))) T{std::forward<Args>(args)...};
    ++size_;
  }
  // The elements pushed so far, in place; valid until the next push.
  std::span<T> elements() { return {std::launder(reinterpret_cast<T*>(elements_.bytes())), size_}; }

  // The elements pushed so far, copied into `arena`.
  List<T> finish(Arena& arena) { return arena.copy<T>(elements_.bytes(), size_); }

 private:
  RawListBuilder elements_;
  std::size_t size_ = 0;
};

}  // namespace stockrill
