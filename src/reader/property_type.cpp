#include "reader/property_type.hpp"

#include <array>

#include "format/enum_names.hpp"

namespace stockrill {

namespace {
constexpr std::array kNames = std::to_array<std::string_view>({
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
});
static_assert(names_every_enumerator<PropertyType>(kNames));
}  // namespace

std::string_view to_string(PropertyType type) {
  return kNames[static_cast<std::size_t>(type)];
}

namespace {

// A name's slot in a table of all the names. Every name is at least 11
// letters long and ends in "Property"; its length and three of its letters
// tell the 27 apart (checked when the table is built).
constexpr std::size_t kShortest = 11;
constexpr std::size_t kSlots = 64;

constexpr std::size_t slot_of(std::string_view name) {
  auto letter = [&](std::size_t at) { return static_cast<std::size_t>(name[at]); };
  return (name.size() + letter(0) * 5 + letter(name.size() - 9) * 3 + letter(9) * 5) % kSlots;
}

// Slot to type number plus one; 0 for a free slot.
constexpr std::array<std::uint8_t, kSlots> build_slots() {
  std::array<std::uint8_t, kSlots> slots{};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    std::uint8_t& slot = slots[slot_of(kNames[i])];
    if (slot != 0) throw "two property type names share a slot";
    slot = static_cast<std::uint8_t>(i + 1);
  }
  return slots;
}

constexpr std::array<std::uint8_t, kSlots> kSlotTypes = build_slots();

}  // namespace

std::optional<PropertyType> property_type_from_name(std::string_view name) {
  if (name.size() < kShortest) return std::nullopt;
  const std::uint8_t stored = kSlotTypes[slot_of(name)];
  if (stored == 0 || kNames[stored - 1] != name) return std::nullopt;
  return static_cast<PropertyType>(stored - 1);
}

}  // namespace stockrill
