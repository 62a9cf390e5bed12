#pragma once

// Expected trees for tests. A tree holds views (lists, references, strings)
// into the memory it was built in; these helpers copy every part into one
// arena that lives as long as the test program, so that an expected value never
// points at a temporary vector, string or initializer list.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "reader/arena.hpp"
#include "reader/list.hpp"
#include "reader/property.hpp"
#include "reader/struct_value.hpp"
#include "reader/text.hpp"

namespace stockrill::test {

inline Arena& arena() {
  static Arena instance(1 << 16);
  return instance;
}

// `text` copied into the test arena, for strings built at run time.
inline std::string_view stored(std::string_view text) {
  return arena().copy(text);
}

template <class T>
List<T> list(std::initializer_list<T> elements) {
  return arena().copy<T>(std::span<const T>(elements.begin(), elements.size()));
}
template <class T>
List<T> list(const std::vector<T>& elements) {
  return arena().copy<T>(std::span<const T>(elements));
}
inline List<std::string_view> strings(std::initializer_list<std::string_view> elements) {
  return list(elements);
}

template <class T>
Ref<T> ref(const T& value) {
  return arena().make(value);
}

// The element type of one of the runs in namespace vec.
template <class Vec>
using RunElement = std::remove_cvref_t<decltype(*std::declval<const Vec&>().value.data())>;

// A run of elements of one type, e.g. run<vec::Int>({1, 2}).
template <class Vec>
ValueVec run(std::initializer_list<RunElement<Vec>> elements) {
  return {Vec{list(elements)}};
}
template <class Vec>
ValueVec run(const std::vector<RunElement<Vec>>& elements) {
  return {Vec{list(elements)}};
}

inline Property array_of(const ValueVec& elements) {
  return {prop::Array{ref(elements)}};
}
inline Property set_of(const ValueVec& elements) {
  return {prop::Set{ref(elements)}};
}
inline Property map_of(const ValueVec& keys, const ValueVec& values) {
  return {prop::Map{ref(MapValue{keys, values})}};
}
inline Property struct_of(const StructValue& value) {
  return {prop::Struct{ref(value)}};
}
inline Property text_of(const Text& value) {
  return {prop::Text{ref(value)}};
}

// One entry of a property list; entries of one name are told apart by their
// array index, as in a save.
struct Field {
  std::string_view name;
  Property value;
  std::uint32_t index = 0;
};

// A property list of `fields` in this order. A key given twice is a mistake in
// the test (the duplicate rule is tested through Properties::build itself).
inline Properties properties(std::span<const Field> fields) {
  std::vector<PropertyEntry> entries;
  entries.reserve(fields.size());
  for (const Field& field : fields) {
    entries.push_back({PropertyKey(field.index, stored(field.name)), field.value});
  }
  Properties built = Properties::build(arena(), 0, entries);
  if (built.size() != fields.size()) throw std::logic_error("a key is given twice");
  return built;
}
inline Properties properties(std::initializer_list<Field> fields) {
  return properties(std::span<const Field>(fields.begin(), fields.size()));
}

}  // namespace stockrill::test
