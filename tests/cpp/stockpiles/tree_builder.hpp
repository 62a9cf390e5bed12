#pragma once

// Property trees built directly in memory, so extraction tests state the shape of a save
// without its bytes. Every part is stored in the test arena (support/test_arena.hpp), where
// `properties({...})` builds a list of fields.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "reader/properties.hpp"
#include "reader/property.hpp"
#include "reader/struct_value.hpp"
#include "support/test_arena.hpp"

namespace stockrill::test {

inline Property str(std::string_view text) {
  return {prop::Str{stored(text)}};
}
inline Property name(std::string_view text) {
  return {prop::Name{stored(text)}};
}
inline Property enum_value(std::string_view text) {
  return {prop::Enum{stored(text)}};
}
inline Property object(std::string_view path) {
  return {prop::Object{stored(path)}};
}
inline Property text() {
  return text_of(Text{});
}

inline StructValue nested_value(Properties properties) {
  return {properties};
}
// A struct property holding a nested property list.
inline Property nested(Properties properties) {
  return struct_of(nested_value(properties));
}
inline Property date(std::int64_t ticks) {
  return struct_of({DateTime{ticks}});
}
inline Property vector2d(double x, double y) {
  return struct_of({Vector2D{x, y}});
}

inline Property struct_array(std::initializer_list<StructValue> elements) {
  return array_of(run<vec::Struct>(elements));
}
// An array of structs each holding a nested list.
inline Property list_array(std::initializer_list<Properties> elements) {
  std::vector<StructValue> values;
  for (const Properties& element : elements) values.push_back(nested_value(element));
  return array_of(run<vec::Struct>(values));
}
inline Property byte_array(std::initializer_list<std::uint8_t> bytes) {
  return array_of(run<vec::Byte>(bytes));
}
inline Property int_array(std::initializer_list<std::int32_t> values) {
  return array_of(run<vec::Int>(values));
}

}  // namespace stockrill::test
