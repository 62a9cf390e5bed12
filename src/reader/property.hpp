#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "reader/boxed.hpp"
#include "reader/properties.hpp"
#include "reader/struct_value.hpp"
#include "reader/text.hpp"

namespace stockrill {

// A payload with a name of its own, so that alternatives sharing a payload
// type (the string-valued properties, say) stay distinct in a variant.
template <class T, class Tag>
struct Tagged {
  T value;
  friend bool operator==(const Tagged&, const Tagged&) = default;
};

// A ByteProperty holds a number, or an enum label when the tag names an enum.
using ByteValue = std::variant<std::uint8_t, std::string>;

struct Delegate {
  std::string object;
  std::string function_name;
  friend bool operator==(const Delegate&, const Delegate&) = default;
};

struct FieldPath {
  std::vector<std::string> path;
  std::string owner;
  friend bool operator==(const FieldPath&, const FieldPath&) = default;
};

// A homogeneous run of simple elements (arrays and sets of non-structs).
namespace vec {
using Byte = Tagged<std::vector<std::uint8_t>, struct ByteTag>;
using ByteLabel = Tagged<std::vector<std::string>, struct ByteLabelTag>;
using Int16 = Tagged<std::vector<std::int16_t>, struct Int16Tag>;
using Int = Tagged<std::vector<std::int32_t>, struct IntTag>;
using Int64 = Tagged<std::vector<std::int64_t>, struct Int64Tag>;
using UInt16 = Tagged<std::vector<std::uint16_t>, struct UInt16Tag>;
using UInt32 = Tagged<std::vector<std::uint32_t>, struct UInt32Tag>;
using Float = Tagged<std::vector<float>, struct FloatTag>;
using Double = Tagged<std::vector<double>, struct DoubleTag>;
// One bool a byte (std::vector<bool> would make every vector variant larger).
struct BoolElement {
  bool value = false;
  friend bool operator==(const BoolElement&, const BoolElement&) = default;
};
using Bool = Tagged<std::vector<BoolElement>, struct BoolTag>;
using Enum = Tagged<std::vector<std::string>, struct EnumTag>;
using Str = Tagged<std::vector<std::string>, struct StrTag>;
using Text = Tagged<std::vector<stockrill::Text>, struct TextTag>;
using SoftObject = Tagged<std::vector<SoftObjectPath>, struct SoftObjectTag>;
using Name = Tagged<std::vector<std::string>, struct NameTag>;
using Object = Tagged<std::vector<std::string>, struct ObjectTag>;
}  // namespace vec

struct ValueVec {
  std::variant<vec::Byte, vec::ByteLabel, vec::Int16, vec::Int, vec::Int64, vec::UInt16,
               vec::UInt32, vec::Float, vec::Double, vec::Bool, vec::Enum, vec::Str, vec::Text,
               vec::SoftObject, vec::Name, vec::Object>
      value;
  friend bool operator==(const ValueVec&, const ValueVec&) = default;
};

struct ValueArray {
  std::variant<ValueVec, std::vector<StructValue>> value;  // the element struct type is not kept
  friend bool operator==(const ValueArray&, const ValueArray&) = default;
};

struct ValueSet {
  std::variant<ValueVec, std::vector<StructValue>> value;
  friend bool operator==(const ValueSet&, const ValueSet&) = default;
};

struct MapEntry;

// Alternatives of Property and PropertyValue. The payloads that are large and
// rare in saves (paths, texts, delegates) are boxed, so that every property of
// the common small kinds stays small.
namespace prop {
using Int8 = Tagged<std::int8_t, struct Int8Tag>;
using Int16 = Tagged<std::int16_t, struct Int16Tag>;
using Int = Tagged<std::int32_t, struct IntTag>;
using Int64 = Tagged<std::int64_t, struct Int64Tag>;
using UInt8 = Tagged<std::uint8_t, struct UInt8Tag>;
using UInt16 = Tagged<std::uint16_t, struct UInt16Tag>;
using UInt32 = Tagged<std::uint32_t, struct UInt32Tag>;
using UInt64 = Tagged<std::uint64_t, struct UInt64Tag>;
using Float = Tagged<float, struct FloatTag>;
using Double = Tagged<double, struct DoubleTag>;
using Bool = Tagged<bool, struct BoolTag>;
using Byte = Tagged<ByteValue, struct ByteTag>;
using Enum = Tagged<std::string, struct EnumTag>;
using Str = Tagged<std::string, struct StrTag>;
using FieldPath = Tagged<Boxed<stockrill::FieldPath>, struct FieldPathTag>;
using SoftObject = Tagged<Boxed<SoftObjectPath>, struct SoftObjectTag>;
using Name = Tagged<std::string, struct NameTag>;
using Object = Tagged<std::string, struct ObjectTag>;  // the referenced object's path
using Text = Tagged<Boxed<stockrill::Text>, struct TextTag>;
using Delegate = Tagged<Boxed<stockrill::Delegate>, struct DelegateTag>;
using MulticastDelegate = Tagged<std::vector<stockrill::Delegate>, struct MulticastDelegateTag>;
using MulticastInlineDelegate =
    Tagged<std::vector<stockrill::Delegate>, struct MulticastInlineDelegateTag>;
using MulticastSparseDelegate =
    Tagged<std::vector<stockrill::Delegate>, struct MulticastSparseDelegateTag>;
using Set = Tagged<ValueSet, struct SetTag>;
using Map = Tagged<std::vector<MapEntry>, struct MapTag>;
using Struct = Tagged<StructValue, struct StructTag>;
using Array = Tagged<ValueArray, struct ArrayTag>;
using Raw = Tagged<std::vector<std::uint8_t>, struct RawTag>;  // the undecoded value bytes
}  // namespace prop

// One element of a set, or one key or value of a map.
struct PropertyValue {
  std::variant<prop::Int8, prop::Int16, prop::Int, prop::Int64, prop::UInt8, prop::UInt16,
               prop::UInt32, prop::UInt64, prop::Float, prop::Double, prop::Bool, prop::Byte,
               prop::Enum, prop::Str, prop::SoftObject, prop::Name, prop::Object, prop::Text,
               prop::Struct>
      value;
  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

struct MapEntry {
  PropertyValue key;
  PropertyValue value;
  friend bool operator==(const MapEntry&, const MapEntry&) = default;
};

struct Property {
  std::variant<prop::Int8, prop::Int16, prop::Int, prop::Int64, prop::UInt8, prop::UInt16,
               prop::UInt32, prop::UInt64, prop::Float, prop::Double, prop::Bool, prop::Byte,
               prop::Enum, prop::Str, prop::FieldPath, prop::SoftObject, prop::Name,
               prop::Object, prop::Text, prop::Delegate, prop::MulticastDelegate,
               prop::MulticastInlineDelegate, prop::MulticastSparseDelegate, prop::Set,
               prop::Map, prop::Struct, prop::Array, prop::Raw>
      value;
  friend bool operator==(const Property&, const Property&) = default;
};

struct PropertyEntry {
  PropertyKey key;
  Property value;
  friend bool operator==(const PropertyEntry&, const PropertyEntry&) = default;
};

}  // namespace stockrill
