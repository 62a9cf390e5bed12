#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stockrill {

struct Property;
struct PropertyEntry;

struct PropertyKey {
  std::uint32_t index = 0;  // position within a fixed-size property array
  std::string name;

  friend bool operator==(const PropertyKey&, const PropertyKey&) = default;
};

// A property list: entries in file order, found by key in constant average
// time. Inserting a key that is already present replaces that entry's value
// and keeps its first position.
class Properties {
 public:
  Properties();
  Properties(const Properties&);
  Properties(Properties&&) noexcept;
  Properties& operator=(const Properties&);
  Properties& operator=(Properties&&) noexcept;
  ~Properties();

  void insert(PropertyKey key, Property value);
  void reserve(std::size_t count);
  const Property* find(std::string_view name, std::uint32_t index = 0) const;

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  const PropertyEntry& operator[](std::size_t position) const;
  const PropertyEntry* begin() const;
  const PropertyEntry* end() const;

  friend bool operator==(const Properties& a, const Properties& b);

 private:
  std::size_t find_position(std::string_view name, std::uint32_t index) const;
  void rebuild_index();

  std::vector<PropertyEntry> entries_;
  // Open-addressing table of entry positions plus one (0 is an empty slot);
  // built only once a list is long enough for a linear scan to cost more, so
  // that the many short lists of a save carry no more than a null pointer.
  std::unique_ptr<std::vector<std::uint32_t>> slots_;
};

}  // namespace stockrill
