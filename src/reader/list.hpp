#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace stockrill {

// A run of elements stored elsewhere (in a save's arena, or in the input
// itself): a pointer and a count, trivially copied and never freed on its own.
// Two lists are equal when their elements are.
template <class T>
class List {
 public:
  List() = default;
  List(const T* data, std::size_t size) : data_(data), size_(static_cast<std::uint32_t>(size)) {}
  List(std::span<const T> elements) : List(elements.data(), elements.size()) {}  // NOLINT

  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  const T& operator[](std::size_t position) const { return data_[position]; }
  std::span<const T> span() const { return {data_, size_}; }

  friend bool operator==(const List& a, const List& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  const T* data_ = nullptr;
  std::uint32_t size_ = 0;  // counts in the format are 32-bit
};

// A value stored elsewhere, compared by value: the large or recursive parts of
// a tree (a text inside a text, a map's columns) sit behind one.
template <class T>
class Ref {
 public:
  explicit Ref(const T* value) : value_(value) {}
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  friend bool operator==(const Ref& a, const Ref& b) { return *a.value_ == *b.value_; }

 private:
  const T* value_;
};

}  // namespace stockrill
