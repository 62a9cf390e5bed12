#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "reader/boxed.hpp"
#include "reader/fguid.hpp"
#include "reader/property_type.hpp"
#include "reader/struct_type.hpp"

namespace stockrill {

struct PropertyTagDataFull;

// The type description of a tag, one alternative per family of types.
namespace tag {
struct Array {
  Boxed<PropertyTagDataFull> inner;
  friend bool operator==(const Array&, const Array&) = default;
};
struct Struct {
  StructType struct_type;
  FGuid id;
  friend bool operator==(const Struct&, const Struct&) = default;
};
struct Set {
  Boxed<PropertyTagDataFull> key_type;
  friend bool operator==(const Set&, const Set&) = default;
};
struct Map {
  Boxed<PropertyTagDataFull> key_type;
  Boxed<PropertyTagDataFull> value_type;
  friend bool operator==(const Map&, const Map&) = default;
};
struct Byte {
  std::optional<std::string_view> enum_name;
  friend bool operator==(const Byte&, const Byte&) = default;
};
struct Enum {
  std::string_view enum_name;
  std::optional<std::string_view> underlying_type;
  friend bool operator==(const Enum&, const Enum&) = default;
};
struct Bool {
  bool value = false;
  friend bool operator==(const Bool&, const Bool&) = default;
};
struct Other {
  PropertyType type;
  friend bool operator==(const Other&, const Other&) = default;
};
}  // namespace tag

struct PropertyTagDataFull {
  std::variant<tag::Array, tag::Struct, tag::Set, tag::Map, tag::Byte, tag::Enum, tag::Bool,
               tag::Other>
      value;

  friend bool operator==(const PropertyTagDataFull&, const PropertyTagDataFull&) = default;
};

// A tag as read. Its texts are views that live as long as the save being read.
struct PropertyTagFull {
  std::string_view name;
  std::optional<FGuid> id;
  std::uint32_t size = 0;
  std::uint32_t index = 0;
  PropertyTagDataFull data;

  friend bool operator==(const PropertyTagFull&, const PropertyTagFull&) = default;
};

// True when a `Raw` struct appears anywhere in the description (an array
// element, a set key, a map key or value, or the top level): such a value is
// kept as raw bytes without trying to decode it.
bool contains_raw_struct(const PropertyTagDataFull& data);

// The debug rendering used in error messages, e.g.
// PropertyTagFull { name: "A", id: None, size: 4, index: 0, data: Other(IntProperty) }
std::string describe(const PropertyTagFull& tag);

}  // namespace stockrill
