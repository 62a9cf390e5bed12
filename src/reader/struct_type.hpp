#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace stockrill {

// The struct identifier a struct tag carries: a fixed binary layout this reader
// knows, a native struct it does not know (`Raw`, kept as raw bytes), or a struct
// stored as a nested property list (`Struct`, optionally named).
class StructType {
 public:
  enum class Kind : std::uint8_t {
    Guid,
    DateTime,
    Timespan,
    Vector2D,
    Vector,
    Vector4,
    IntVector,
    Box,
    Box2D,
    IntPoint,
    Quat,
    Rotator,
    LinearColor,
    Color,
    SoftObjectPath,
    SoftClassPath,
    GameplayTagContainer,
    UniqueNetIdRepl,
    KeyHandleMap,
    RichCurveKey,
    SkeletalMeshSamplingLODBuiltData,
    PerPlatformFloat,
    Raw,
    Struct,
  };

  StructType(Kind kind) : kind_(kind) {}  // NOLINT: the payload-less kinds convert implicitly
  static StructType raw(std::string_view path) { return {Kind::Raw, path}; }
  static StructType property_list(std::optional<std::string_view> name = std::nullopt) {
    return {Kind::Struct, name};
  }

  Kind kind() const { return kind_; }
  // The full path of a `Raw` struct, or the name of a `Struct` when known.
  const std::optional<std::string_view>& name() const { return name_; }

  friend bool operator==(const StructType&, const StructType&) = default;

 private:
  StructType(Kind kind, std::optional<std::string_view> name) : kind_(kind), name_(name) {}

  Kind kind_;
  std::optional<std::string_view> name_;
};

// The name of a kind: the short struct name of the known layouts, "Raw" or "Struct".
std::string_view to_string(StructType::Kind kind);

// For the short struct name of an older-form tag ("Vector", "Struct", ...).
StructType struct_type_from_name(std::string_view name);
// For the full struct path of a newer-form tag; an unknown path is `Raw` when
// the tag's native-serialisation flag is set.
StructType struct_type_from_path(std::string_view path, bool native);

}  // namespace stockrill
