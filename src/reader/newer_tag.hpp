#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "reader/property_tag.hpp"

namespace stockrill {

class Arena;
class ReadContext;

// One node of the type-name tree that engines 5.4 and later write in place of
// the older per-type tag fields: container element types, enum and struct
// names (with their package paths) are parameters.
struct TypeName {
  std::string_view name;
  std::vector<TypeName> parameters;
  friend bool operator==(const TypeName&, const TypeName&) = default;
};

// Bits of the tag's flag byte.
namespace tag_flags {
inline constexpr std::uint8_t kHasArrayIndex = 0x01;
inline constexpr std::uint8_t kHasPropertyGuid = 0x02;
inline constexpr std::uint8_t kHasPropertyExtensions = 0x04;
inline constexpr std::uint8_t kBinaryOrNativeSerialize = 0x08;
inline constexpr std::uint8_t kBoolTrue = 0x10;
inline constexpr std::uint8_t kFirstUndefined = 0x20;
}  // namespace tag_flags

// name; type-name tree; u32 size; u8 flags; (0x01) u32 index; (0x02) GUID.
// Returns nothing for the end marker "None".
std::optional<PropertyTagFull> read_newer_tag(ReadContext& context);

TypeName read_type_name(ReadContext& context);
// The tag description of a type-name tree; names it puts together (an enum's or
// struct's package and name) are stored in `arena`.
PropertyTagDataFull convert_type_name(const TypeName& type, std::uint8_t flags, Arena& arena);

}  // namespace stockrill
