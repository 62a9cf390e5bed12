#include "reader/struct_type.hpp"

#include <array>
#include <utility>

#include "format/enum_names.hpp"

namespace stockrill {

namespace {

// Indexed by kind: the short name an older-form tag gives, which is also the display name, and
// the full path a newer-form tag gives. Raw and Struct are not looked up by name or path.
struct KindNames {
  std::string_view name;
  std::string_view path;
};

using K = StructType::Kind;
constexpr std::array<KindNames, 24> kKinds = {{
    {"Guid", "/Script/CoreUObject.Guid"},
    {"DateTime", "/Script/CoreUObject.DateTime"},
    {"Timespan", "/Script/CoreUObject.Timespan"},
    {"Vector2D", "/Script/CoreUObject.Vector2D"},
    {"Vector", "/Script/CoreUObject.Vector"},
    {"Vector4", "/Script/CoreUObject.Vector4"},
    {"IntVector", "/Script/CoreUObject.IntVector"},
    {"Box", "/Script/CoreUObject.Box"},
    {"Box2D", "/Script/CoreUObject.Box2D"},
    {"IntPoint", "/Script/CoreUObject.IntPoint"},
    {"Quat", "/Script/CoreUObject.Quat"},
    {"Rotator", "/Script/CoreUObject.Rotator"},
    {"LinearColor", "/Script/CoreUObject.LinearColor"},
    {"Color", "/Script/CoreUObject.Color"},
    {"SoftObjectPath", "/Script/CoreUObject.SoftObjectPath"},
    {"SoftClassPath", "/Script/CoreUObject.SoftClassPath"},
    {"GameplayTagContainer", "/Script/GameplayTags.GameplayTagContainer"},
    {"UniqueNetIdRepl", "/Script/Engine.UniqueNetIdRepl"},
    {"KeyHandleMap", "/Script/Engine.KeyHandleMap"},
    {"RichCurveKey", "/Script/Engine.RichCurveKey"},
    {"SkeletalMeshSamplingLODBuiltData", "/Script/Engine.SkeletalMeshSamplingLODBuiltData"},
    {"PerPlatformFloat", "/Script/Engine.PerPlatformFloat"},
    {"Raw", ""},
    {"Struct", "/Script/CoreUObject.Struct"},
}};
static_assert(names_every_enumerator<K>(kKinds, &KindNames::name));

const KindNames& names_of(K kind) {
  return kKinds[static_cast<std::size_t>(kind)];
}

// The kinds with a fixed binary layout, the ones found by name or path, come before Raw and Struct.
constexpr std::size_t kKnownCount = static_cast<std::size_t>(K::Raw);
static_assert(kKnownCount + 2 == kKinds.size());

}  // namespace

std::string_view to_string(StructType::Kind kind) {
  return names_of(kind).name;
}

StructType struct_type_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kKnownCount; ++i) {
    if (kKinds[i].name == name) return static_cast<K>(i);
  }
  if (name == names_of(K::Struct).name) return StructType::property_list();
  return StructType::property_list(name);
}

StructType struct_type_from_path(std::string_view path, bool native) {
  for (std::size_t i = 0; i < kKnownCount; ++i) {
    if (kKinds[i].path == path) return static_cast<K>(i);
  }
  if (path == names_of(K::Struct).path) return StructType::property_list();
  if (native) return StructType::raw(path);
  return StructType::property_list(path);
}

}  // namespace stockrill
