#pragma once

// Property trees built directly in memory, so extraction tests state the shape of a save
// without its bytes.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "reader/properties.hpp"
#include "reader/property.hpp"
#include "reader/struct_value.hpp"

namespace stockrill::test {

struct Field {
  std::string name;
  Property value;
  // Entries of one name are told apart by their array index, as in a save.
  std::uint32_t index = 0;
};

inline Properties list(std::initializer_list<Field> fields) {
  Properties properties;
  for (const Field& field : fields) {
    if (properties.find(field.name, field.index) != nullptr) {
      throw std::logic_error("duplicate key " + field.name);
    }
    properties.insert(PropertyKey{field.index, field.name}, field.value);
  }
  return properties;
}

inline Property str(std::string text) { return {prop::Str{std::move(text)}}; }
inline Property name(std::string text) { return {prop::Name{std::move(text)}}; }
inline Property enum_value(std::string text) { return {prop::Enum{std::move(text)}}; }
inline Property object(std::string path) { return {prop::Object{std::move(path)}}; }
inline Property text() { return {prop::Text{Text{}}}; }

inline StructValue nested_value(Properties properties) { return {std::move(properties)}; }
// A struct property holding a nested property list.
inline Property nested(Properties properties) {
  return {prop::Struct{nested_value(std::move(properties))}};
}
inline Property date(std::int64_t ticks) { return {prop::Struct{{DateTime{ticks}}}}; }
inline Property vector2d(double x, double y) { return {prop::Struct{{Vector2D{x, y}}}}; }

inline Property struct_array(std::vector<StructValue> elements) {
  return {prop::Array{{std::move(elements)}}};
}
// An array of structs each holding a nested list.
inline Property list_array(std::initializer_list<Properties> elements) {
  std::vector<StructValue> values;
  for (const Properties& element : elements) values.push_back(nested_value(element));
  return struct_array(std::move(values));
}
inline Property byte_array(std::vector<std::uint8_t> bytes) {
  return {prop::Array{{ValueVec{vec::Byte{std::move(bytes)}}}}};
}
inline Property int_array(std::vector<std::int32_t> values) {
  return {prop::Array{{ValueVec{vec::Int{std::move(values)}}}}};
}

}  // namespace stockrill::test
