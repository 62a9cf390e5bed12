#include "reader/property_type.hpp"

#include <array>

namespace stockrill {

namespace {
constexpr std::array<std::string_view, 27> kNames = {
    "IntProperty",
    "Int8Property",
    "Int16Property",
    "Int64Property",
    "UInt8Property",
    "UInt16Property",
    "UInt32Property",
    "UInt64Property",
    "FloatProperty",
    "DoubleProperty",
    "BoolProperty",
    "ByteProperty",
    "EnumProperty",
    "ArrayProperty",
    "ObjectProperty",
    "StrProperty",
    "FieldPathProperty",
    "SoftObjectProperty",
    "NameProperty",
    "TextProperty",
    "DelegateProperty",
    "MulticastDelegateProperty",
    "MulticastInlineDelegateProperty",
    "MulticastSparseDelegateProperty",
    "SetProperty",
    "MapProperty",
    "StructProperty",
};
}  // namespace

std::string_view to_string(PropertyType type) { return kNames[static_cast<std::size_t>(type)]; }

std::optional<PropertyType> property_type_from_name(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    // Length and first letter settle most candidates before a full comparison.
    if (kNames[i].size() == name.size() && kNames[i][0] == name[0] && kNames[i] == name) {
      return static_cast<PropertyType>(i);
    }
  }
  return std::nullopt;
}

}  // namespace stockrill
