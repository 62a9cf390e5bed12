#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "reader/list.hpp"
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

struct Delegate {
  std::string_view object;
  std::string_view function_name;
  friend bool operator==(const Delegate&, const Delegate&) = default;
};

struct FieldPath {
  List<std::string_view> path;
  std::string_view owner;
  friend bool operator==(const FieldPath&, const FieldPath&) = default;
};

// One bool a byte (a packed run would make every run of values larger).
struct BoolElement {
  bool value = false;
  friend bool operator==(const BoolElement&, const BoolElement&) = default;
};

// The elements of an array or a set, or the keys or the values of a map: one
// homogeneous run per element type, so that a run of small scalars costs what
// its elements do.
namespace vec {
using Int8 = Tagged<List<std::int8_t>, struct Int8Tag>;
using Int16 = Tagged<List<std::int16_t>, struct Int16Tag>;
using Int = Tagged<List<std::int32_t>, struct IntTag>;
using Int64 = Tagged<List<std::int64_t>, struct Int64Tag>;
using UInt8 = Tagged<List<std::uint8_t>, struct UInt8Tag>;
using UInt16 = Tagged<List<std::uint16_t>, struct UInt16Tag>;
using UInt32 = Tagged<List<std::uint32_t>, struct UInt32Tag>;
using UInt64 = Tagged<List<std::uint64_t>, struct UInt64Tag>;
using Float = Tagged<List<float>, struct FloatTag>;
using Double = Tagged<List<double>, struct DoubleTag>;
using Bool = Tagged<List<BoolElement>, struct BoolTag>;
using Byte = Tagged<List<std::uint8_t>, struct ByteTag>;  // a plain run: points into the input
using ByteLabel = Tagged<List<std::string_view>, struct ByteLabelTag>;
using Enum = Tagged<List<std::string_view>, struct EnumTag>;
using Str = Tagged<List<std::string_view>, struct StrTag>;
using Name = Tagged<List<std::string_view>, struct NameTag>;
using Object = Tagged<List<std::string_view>, struct ObjectTag>;
using SoftObject = Tagged<List<SoftObjectPath>, struct SoftObjectTag>;
using Text = Tagged<List<stockrill::Text>, struct TextTag>;
using Struct = Tagged<List<StructValue>, struct StructTag>;  // the struct type is not kept
}  // namespace vec

struct ValueVec {
  std::variant<vec::Int8, vec::Int16, vec::Int, vec::Int64, vec::UInt8, vec::UInt16, vec::UInt32,
               vec::UInt64, vec::Float, vec::Double, vec::Bool, vec::Byte, vec::ByteLabel,
               vec::Enum, vec::Str, vec::Name, vec::Object, vec::SoftObject, vec::Text, vec::Struct>
      value;
  friend bool operator==(const ValueVec&, const ValueVec&) = default;
};

// A map as two runs of equal length: entry i is keys[i] and values[i].
struct MapValue {
  ValueVec keys;
  ValueVec values;
  friend bool operator==(const MapValue&, const MapValue&) = default;
};

// A value kept as the bytes of its tag's size, and why it was not decoded.
struct RawValue {
  List<std::uint8_t> bytes;  // in the input
  std::string_view reason;   // the decoder's message
  std::uint64_t offset = 0;  // where in the input the decoder gave up
  friend bool operator==(const RawValue&, const RawValue&) = default;
};

// Alternatives of Property. Every payload is at most two words: what is larger
// or rare (paths, texts, containers, structs) sits behind a Ref.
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
using Byte = Tagged<std::uint8_t, struct ByteTag>;                // a ByteProperty's number
using ByteLabel = Tagged<std::string_view, struct ByteLabelTag>;  // one naming an enum's label
using Enum = Tagged<std::string_view, struct EnumTag>;
using Str = Tagged<std::string_view, struct StrTag>;
using FieldPath = Tagged<Ref<stockrill::FieldPath>, struct FieldPathTag>;
using SoftObject = Tagged<Ref<SoftObjectPath>, struct SoftObjectTag>;
using Name = Tagged<std::string_view, struct NameTag>;
using Object = Tagged<std::string_view, struct ObjectTag>;  // the referenced object's path
using Text = Tagged<Ref<stockrill::Text>, struct TextTag>;
using Delegate = Tagged<Ref<stockrill::Delegate>, struct DelegateTag>;
using MulticastDelegate = Tagged<List<stockrill::Delegate>, struct MulticastDelegateTag>;
using MulticastInlineDelegate =
    Tagged<List<stockrill::Delegate>, struct MulticastInlineDelegateTag>;
using MulticastSparseDelegate =
    Tagged<List<stockrill::Delegate>, struct MulticastSparseDelegateTag>;
using Set = Tagged<Ref<ValueVec>, struct SetTag>;
using Map = Tagged<Ref<MapValue>, struct MapTag>;
using Struct = Tagged<Ref<StructValue>, struct StructTag>;
using Array = Tagged<Ref<ValueVec>, struct ArrayTag>;
using Raw = Tagged<Ref<RawValue>, struct RawTag>;
}  // namespace prop

struct Property {
  std::variant<prop::Int8, prop::Int16, prop::Int, prop::Int64, prop::UInt8, prop::UInt16,
               prop::UInt32, prop::UInt64, prop::Float, prop::Double, prop::Bool, prop::Byte,
               prop::ByteLabel, prop::Enum, prop::Str, prop::FieldPath, prop::SoftObject,
               prop::Name, prop::Object, prop::Text, prop::Delegate, prop::MulticastDelegate,
               prop::MulticastInlineDelegate, prop::MulticastSparseDelegate, prop::Set, prop::Map,
               prop::Struct, prop::Array, prop::Raw>
      value;
  friend bool operator==(const Property&, const Property&) = default;
};

struct PropertyEntry {
  PropertyKey key;
  Property value;
  friend bool operator==(const PropertyEntry&, const PropertyEntry&) = default;
};

const PropertyEntry& Properties::operator[](std::size_t position) const {
  return entries_[position];
}
const PropertyEntry* Properties::begin() const {
  return entries_;
}
const PropertyEntry* Properties::end() const {
  return entries_ + size_;
}

static_assert(sizeof(Property) == 24, "a property is a tag word and two words of payload");
static_assert(sizeof(PropertyEntry) == 40, "a key and a property");

// A property whose value took other bytes than its tag states: the decoder
// stopped early, and the next tag was read from inside the stated extent.
struct SizeMismatch {
  std::uint64_t tag_offset = 0;
  std::uint32_t value_size = 0;  // the bytes of input the value took
  friend bool operator==(const SizeMismatch&, const SizeMismatch&) = default;
};

}  // namespace stockrill
