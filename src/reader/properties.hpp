#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace stockrill {

class Arena;
struct Property;
struct PropertyEntry;

struct PropertyKey {
  PropertyKey() = default;
  PropertyKey(std::uint32_t array_index, std::string_view name)
      : name_(name.data()),
        name_size_(static_cast<std::uint32_t>(name.size())),
        index(array_index) {}

  std::string_view name() const { return {name_, name_size_}; }

  friend bool operator==(const PropertyKey& a, const PropertyKey& b) {
    return a.index == b.index && a.name() == b.name();
  }

 private:
  const char* name_ = "";
  std::uint32_t name_size_ = 0;

 public:
  std::uint32_t index = 0;  // position within a fixed-size property array
};

// A property list stored in an arena: entries in file order, one per key.
// Short lists are scanned; a longer one carries, behind its entries, the
// positions of its entries sorted by key, so that a lookup costs O(log n)
// whatever the names and indices are. Where the list starts in the input is
// kept once, before its entries, rather than where each entry's tag is: a
// reader of the tags walks them again from there (StoredTagReader).
class Properties {
 public:
  Properties() = default;

  // The list of `entries` (in file order) in `arena`, whose first tag starts
  // at the input's position `start`. A key given more than once keeps its
  // first position and takes its last value. `entries` is used as working
  // room and left unspecified.
  static Properties build(Arena& arena, std::uint64_t start, std::span<PropertyEntry> entries);

  const Property* find(std::string_view name, std::uint32_t index = 0) const;
  // The position of the entry with this key, or size() when there is none.
  std::size_t position(std::string_view name, std::uint32_t index) const;

  // Where the list's first tag starts in the input; 0 for an empty list.
  std::uint64_t start() const;
  // Whether the input gave a key more than once: then the list had more tags
  // than it has entries, and they are not in the entries' order.
  bool repeats_keys() const { return repeats_keys_; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Defined in property.hpp, where entries are complete.
  inline const PropertyEntry& operator[](std::size_t position) const;
  inline const PropertyEntry* begin() const;
  inline const PropertyEntry* end() const;

  friend bool operator==(const Properties& a, const Properties& b);

 private:
  Properties(const PropertyEntry* entries, std::uint32_t size, bool repeats_keys)
      : entries_(entries), size_(size), repeats_keys_(repeats_keys) {}
  const std::uint32_t* sorted() const;

  const PropertyEntry* entries_ = nullptr;
  std::uint32_t size_ = 0;
  bool repeats_keys_ = false;
};

}  // namespace stockrill
