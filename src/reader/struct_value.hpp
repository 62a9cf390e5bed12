/*
 * Declares the in-memory form of struct property values and the two readers that produce them.
 * StructValue is a variant with one alternative per fixed-layout kind plus Properties for nested
 * lists, and read_struct_value picks the alternative from a StructType and fills it from a
 * ReadContext. Every payload has defaulted equality, so whole values compare field by field.
 * String fields are string_views, not owned strings, so they depend on the storage they were read
 * from staying alive.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "reader/fguid.hpp"
#include "reader/list.hpp"
#include "reader/properties.hpp"
#include "reader/struct_type.hpp"
#include "reader/trailing_string.hpp"

namespace stockrill {

class ReadContext;

// Payloads of the fixed-layout structs. Coordinates are 64-bit in memory
// whatever width the save stored them in.
struct DateTime {
  std::int64_t ticks = 0;  // 100 ns units since 0001-01-01
  friend bool operator==(const DateTime&, const DateTime&) = default;
};
struct Timespan {
  std::int64_t ticks = 0;
  friend bool operator==(const Timespan&, const Timespan&) = default;
};
struct Vector2D {
  double x = 0, y = 0;
  friend bool operator==(const Vector2D&, const Vector2D&) = default;
};
struct Vector {
  double x = 0, y = 0, z = 0;
  friend bool operator==(const Vector&, const Vector&) = default;
};
struct Vector4 {
  double x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const Vector4&, const Vector4&) = default;
};
struct IntVector {
  std::int32_t x = 0, y = 0, z = 0;
  friend bool operator==(const IntVector&, const IntVector&) = default;
};
// is_valid is the flag stored after the two corners; min and max are kept even when it is false.
struct Box {
  Vector min, max;
  bool is_valid = false;
  friend bool operator==(const Box&, const Box&) = default;
};
struct Box2D {
  Vector2D min, max;
  bool is_valid = false;
  friend bool operator==(const Box2D&, const Box2D&) = default;
};
struct IntPoint {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const IntPoint&, const IntPoint&) = default;
};
struct Quat {
  double x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const Quat&, const Quat&) = default;
};
struct Rotator {
  double pitch = 0, yaw = 0, roll = 0;
  friend bool operator==(const Rotator&, const Rotator&) = default;
};
struct LinearColor {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const LinearColor&, const LinearColor&) = default;
};
struct Color {
  std::array<std::uint8_t, 4> channels{};  // in file order
  friend bool operator==(const Color&, const Color&) = default;
};
// Up to UE5 package version 1006 a path is two strings; later saves split the
// asset path and keep the sub-path's trailing bytes.
struct SoftObjectPath {
  struct Older {
    std::string_view asset_path_name;
    std::string_view sub_path;
    friend bool operator==(const Older&, const Older&) = default;
  };
  struct Newer {
    std::string_view package_name;
    std::string_view asset_name;
    // A TrailingString rather than a view, so bytes stored after the terminator are kept and take
    // part in equality.
    TrailingString sub_path;
    friend bool operator==(const Newer&, const Newer&) = default;
  };
  // Which alternative is held follows the context flag that read_soft_object_path tested, not
  // anything in the data itself.
  std::variant<Older, Newer> value;
  friend bool operator==(const SoftObjectPath&, const SoftObjectPath&) = default;
};
// Has the same bytes as SoftObjectPath; wrapping it gives the variant a distinct alternative, so
// the two kinds stay apart.
struct SoftClassPath {
  SoftObjectPath path;
  friend bool operator==(const SoftClassPath&, const SoftClassPath&) = default;
};
struct GameplayTagContainer {
  List<std::string_view> tags;
  friend bool operator==(const GameplayTagContainer&, const GameplayTagContainer&) = default;
};
struct UniqueNetIdRepl {
  struct NetId {
    // The count read before the strings; the reader builds a NetId only when it is nonzero, so a
    // present NetId never has a zero size.
    std::uint32_t size = 0;
    std::string_view type_name;
    std::string_view contents;
    friend bool operator==(const NetId&, const NetId&) = default;
  };
  std::optional<NetId> net_id;
  friend bool operator==(const UniqueNetIdRepl&, const UniqueNetIdRepl&) = default;
};
// Carries no data, so any two values compare equal.
struct KeyHandleMap {
  friend bool operator==(const KeyHandleMap&, const KeyHandleMap&) = default;
};
struct RichCurveKey {
  // The three modes stay raw bytes rather than enums, so any stored value is kept as read.
  std::uint8_t interp_mode = 0, tangent_mode = 0, tangent_weight_mode = 0;
  float time = 0, value = 0, arrive_tangent = 0, arrive_tangent_weight = 0, leave_tangent = 0,
        leave_tangent_weight = 0;
  friend bool operator==(const RichCurveKey&, const RichCurveKey&) = default;
};
struct SkeletalMeshSamplingLODBuiltData {
  List<float> weights;
  List<std::int32_t> aliases;
  float total_weight = 0;
  friend bool operator==(const SkeletalMeshSamplingLODBuiltData&,
                         const SkeletalMeshSamplingLODBuiltData&) = default;
};
struct PerPlatformFloat {
  float value = 0;
  friend bool operator==(const PerPlatformFloat&, const PerPlatformFloat&) = default;
};

// The value of a struct property: one alternative per fixed layout (in the
// order of StructType::Kind) and `Properties` for a nested property list.
// Layouts larger than two words sit behind a Ref, so that the common values
// (nested lists, date-times, 2D vectors) stay small.
struct StructValue {
  // Raw has no alternative, so every kind up to PerPlatformFloat (index 21) has its Kind value as
  // its index, while Struct (23) maps to Properties at index 22.
  std::variant<FGuid, DateTime, Timespan, Vector2D, Ref<Vector>, Ref<Vector4>, IntVector, Ref<Box>,
               Ref<Box2D>, IntPoint, Ref<Quat>, Ref<Rotator>, LinearColor, Color,
               Ref<SoftObjectPath>, Ref<SoftClassPath>, GameplayTagContainer, Ref<UniqueNetIdRepl>,
               KeyHandleMap, Ref<RichCurveKey>, Ref<SkeletalMeshSamplingLODBuiltData>,
               PerPlatformFloat, Properties>
      value;
  friend bool operator==(const StructValue&, const StructValue&) = default;
};

// Inline payloads such as LinearColor (16 bytes) fit; an inline Vector (24 bytes) would push the
// size past 24 and fail this check.
static_assert(sizeof(StructValue) == 24, "a struct value is a tag word and two words of payload");

// Must not be given a Raw type: that throws std::logic_error.
StructValue read_struct_value(ReadContext& context, const StructType& type);
SoftObjectPath read_soft_object_path(ReadContext& context);

}  // namespace stockrill
