#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace stockrill {

// The 27 property types a tag can name; the display text of each is its full name.
enum class PropertyType : std::uint8_t {
  IntProperty,
  Int8Property,
  Int16Property,
  Int64Property,
  UInt8Property,
  UInt16Property,
  UInt32Property,
  UInt64Property,
  FloatProperty,
  DoubleProperty,
  BoolProperty,
  ByteProperty,
  EnumProperty,
  ArrayProperty,
  ObjectProperty,
  StrProperty,
  FieldPathProperty,
  SoftObjectProperty,
  NameProperty,
  TextProperty,
  DelegateProperty,
  MulticastDelegateProperty,
  MulticastInlineDelegateProperty,
  MulticastSparseDelegateProperty,
  SetProperty,
  MapProperty,
  StructProperty,
};

std::string_view to_string(PropertyType type);

// Exact, case-sensitive match against the 27 names.
std::optional<PropertyType> property_type_from_name(std::string_view name);

}  // namespace stockrill
