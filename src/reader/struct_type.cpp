#include "reader/struct_type.hpp"

#include <array>
#include <utility>

namespace stockrill {

namespace {

struct KnownStruct {
  std::string_view name;
  std::string_view path;
  StructType::Kind kind;
};

using K = StructType::Kind;
constexpr std::array<KnownStruct, 22> kKnown = {{
    {"Guid", "/Script/CoreUObject.Guid", K::Guid},
    {"DateTime", "/Script/CoreUObject.DateTime", K::DateTime},
    {"Timespan", "/Script/CoreUObject.Timespan", K::Timespan},
    {"Vector2D", "/Script/CoreUObject.Vector2D", K::Vector2D},
    {"Vector", "/Script/CoreUObject.Vector", K::Vector},
    {"Vector4", "/Script/CoreUObject.Vector4", K::Vector4},
    {"IntVector", "/Script/CoreUObject.IntVector", K::IntVector},
    {"Box", "/Script/CoreUObject.Box", K::Box},
    {"Box2D", "/Script/CoreUObject.Box2D", K::Box2D},
    {"IntPoint", "/Script/CoreUObject.IntPoint", K::IntPoint},
    {"Quat", "/Script/CoreUObject.Quat", K::Quat},
    {"Rotator", "/Script/CoreUObject.Rotator", K::Rotator},
    {"LinearColor", "/Script/CoreUObject.LinearColor", K::LinearColor},
    {"Color", "/Script/CoreUObject.Color", K::Color},
    {"SoftObjectPath", "/Script/CoreUObject.SoftObjectPath", K::SoftObjectPath},
    {"SoftClassPath", "/Script/CoreUObject.SoftClassPath", K::SoftClassPath},
    {"GameplayTagContainer", "/Script/GameplayTags.GameplayTagContainer", K::GameplayTagContainer},
    {"UniqueNetIdRepl", "/Script/Engine.UniqueNetIdRepl", K::UniqueNetIdRepl},
    {"KeyHandleMap", "/Script/Engine.KeyHandleMap", K::KeyHandleMap},
    {"RichCurveKey", "/Script/Engine.RichCurveKey", K::RichCurveKey},
    {"SkeletalMeshSamplingLODBuiltData", "/Script/Engine.SkeletalMeshSamplingLODBuiltData",
     K::SkeletalMeshSamplingLODBuiltData},
    {"PerPlatformFloat", "/Script/Engine.PerPlatformFloat", K::PerPlatformFloat},
}};

}  // namespace

StructType struct_type_from_name(std::string_view name) {
  for (const KnownStruct& known : kKnown) {
    if (known.name == name) return known.kind;
  }
  if (name == "Struct") return StructType::property_list();
  return StructType::property_list(std::string(name));
}

StructType struct_type_from_path(std::string_view path, bool native) {
  for (const KnownStruct& known : kKnown) {
    if (known.path == path) return known.kind;
  }
  if (path == "/Script/CoreUObject.Struct") return StructType::property_list();
  if (native) return StructType::raw(std::string(path));
  return StructType::property_list(std::string(path));
}

}  // namespace stockrill
