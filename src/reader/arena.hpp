#pragma once

#include <cstddef>
#include <cstring>
#include <memory_resource>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>

#include "reader/list.hpp"

namespace stockrill {

// The memory of one decoded save. Everything in a tree is trivially
// destructible (views, lists, references and numbers), so a tree is never
// destroyed node by node: the arena releases its blocks at once.
class Arena {
 public:
  // `first_block` sizes the first block taken from the heap; later blocks grow
  // geometrically.
  explicit Arena(std::size_t first_block) : resource_(first_block) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  template <class T>
  Ref<T> make(const T& value) {
    static_assert(std::is_trivially_destructible_v<T>);
    return Ref<T>(new (resource_.allocate(sizeof(T), alignof(T))) T(value));
  }

  // Copies `count` elements that lie as raw bytes at `bytes`.
  template <class T>
  List<T> copy(const void* bytes, std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (count == 0) return {};
    void* storage = resource_.allocate(count * sizeof(T), alignof(T));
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

  // Uninitialised room.
  void* allocate(std::size_t bytes, std::size_t alignment) {
    return resource_.allocate(bytes, alignment);
  }

 private:
  std::pmr::monotonic_buffer_resource resource_;
};

}  // namespace stockrill
