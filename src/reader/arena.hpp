#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "reader/list.hpp"

namespace stockrill {

// The memory of one decoded save: bump allocation over blocks taken from the
// heap, each block twice the size of the one before. Everything in a tree is
// trivially destructible (views, lists, references and numbers), so a tree is
// never destroyed node by node: the arena releases its blocks at once.
//
// A read that keeps only part of what it decodes marks the arena and rewinds
// to the mark when the part is done with. Rewinding keeps the blocks, so the
// next part reuses memory that is already mapped instead of asking the system
// for fresh pages.
class Arena {
 public:
  // A point to rewind to: everything allocated after it is given back.
  struct Mark {
    std::size_t block = 0;
    std::size_t used = 0;
  };

  // `first_block` sizes the first block taken from the heap.
  explicit Arena(std::size_t first_block) : next_size_(std::max<std::size_t>(first_block, 64)) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  template <class T>
  Ref<T> make(const T& value) {
    static_assert(std::is_trivially_destructible_v<T>);
    return Ref<T>(new (allocate(sizeof(T), alignof(T))) T(value));
  }

  // Copies `count` elements that lie as raw bytes at `bytes`.
  template <class T>
  List<T> copy(const void* bytes, std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (count == 0) return {};
    void* storage = allocate(count * sizeof(T), alignof(T));
    std::memcpy(storage, bytes, count * sizeof(T));
    return {std::launder(static_cast<const T*>(storage)), count};
  }

  template <class T>
  List<T> copy(std::span<const T> elements) {
    return copy<T>(elements.data(), elements.size());
  }

  std::string_view copy(std::string_view text) {
    List<char> chars = copy<char>(text.data(), text.size());
    return {chars.data(), chars.size()};
  }

  // Uninitialised room; `alignment` is a power of two.
  void* allocate(std::size_t bytes, std::size_t alignment) {
    std::size_t start = (used_ + alignment - 1) & ~(alignment - 1);
    if (current_ == blocks_.size() || start > blocks_[current_].size ||
        bytes > blocks_[current_].size - start) {
      start = move_to_block_for(bytes + alignment - 1, alignment);
    }
    used_ = start + bytes;
    return blocks_[current_].storage.get() + start;
  }

  Mark mark() const { return {current_, used_}; }
  // Gives back everything allocated after `mark`, keeping the blocks.
  void rewind(Mark mark) {
    current_ = mark.block;
    used_ = mark.used;
  }

 private:
  struct Block {
    std::unique_ptr<std::byte[]> storage;
    std::size_t size;
  };

  // Moves on to the first later block with `room` bytes, taking a new one when
  // no kept block has them; returns where in it the allocation starts.
  std::size_t move_to_block_for(std::size_t room, std::size_t alignment) {
    std::size_t next = current_ == blocks_.size() ? 0 : current_ + 1;
    while (next < blocks_.size() && blocks_[next].size < room) ++next;
    if (next == blocks_.size()) {
      const std::size_t size = std::max(next_size_, room);
      blocks_.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
      next_size_ = size * 2;
    }
    current_ = next;
    const auto address = reinterpret_cast<std::uintptr_t>(blocks_[current_].storage.get());
    return ((address + alignment - 1) & ~(alignment - 1)) - address;
  }

  std::vector<Block> blocks_;
  std::size_t current_ = 0;  // blocks_.size() before the first allocation
  std::size_t used_ = 0;     // bytes used of the current block
  std::size_t next_size_;
};

}  // namespace stockrill
