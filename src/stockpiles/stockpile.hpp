#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/enum_names.hpp"
#include "format/timestamp.hpp"

namespace stockrill {

enum class Faction { Warden, Colonial };

// "Warden" or "Colonial", the spelling used in the JSON output.
std::string_view faction_name(Faction faction);

// A normalized map position as the save stores it.
struct Coords {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const Coords&, const Coords&) = default;
};

// Upgrade slots of a map item. The numbering is shared by the extraction, which fills slots by
// the position of the stored level byte, and by the JSON output, which writes them in this order.
enum class TechSlot : std::size_t {
  ProvisionalGarrison,
  SmallGarrison,
  LargeGarrison,
  T1Garrison,
  T2Garrison,
  T3Garrison,
  ArtilleryGarrison,
  T1SupportBunkers,
  T3SupportBunkers,
  Deployment,
  AdvancedBunkers,
  RadioStation,
  ArtilleryShelter,
  Industry,
  OccupiedTown,
  Fortifications,
};

inline constexpr std::size_t tech_slot_count = std::to_underlying(TechSlot::Fortifications) + 1;

// Indexed by slot number; these are also the JSON member names.
inline constexpr std::array tech_slot_names = std::to_array<std::string_view>({
    "ProvisionalGarrison",
    "SmallGarrison",
    "LargeGarrison",
    "T1Garrison",
    "T2Garrison",
    "T3Garrison",
    "ArtilleryGarrison",
    "T1SupportBunkers",
    "T3SupportBunkers",
    "Deployment",
    "AdvancedBunkers",
    "RadioStation",
    "ArtilleryShelter",
    "Industry",
    "OccupiedTown",
    "Fortifications",
});
static_assert(names_every_enumerator<TechSlot::Fortifications>(tech_slot_names));

// Upgrade levels of a map item; an absent slot is a level the save does not store for its type.
struct Tech {
  std::array<std::optional<std::uint8_t>, tech_slot_count> slots{};

  std::optional<std::uint8_t>& operator[](TechSlot slot) {
    return slots[static_cast<std::size_t>(slot)];
  }
  const std::optional<std::uint8_t>& operator[](TechSlot slot) const {
    return slots[static_cast<std::size_t>(slot)];
  }

  friend bool operator==(const Tech&, const Tech&) = default;
};

struct StockpileItem {
  std::string code{};
  std::int32_t quantity = 0;
  // True for entries of the crate lists (ItemCrates, VehicleCrates, StructureCrates).
  bool crated = false;

  friend bool operator==(const StockpileItem&, const StockpileItem&) = default;
};

// One public or reserve stockpile of a map item. Copies are deep: nothing is shared.
struct Stockpile {
  // Empty for the public stockpile of a map item.
  std::string name{};
  // The map item's "CodeName"; "Undefined" when the save gives none.
  std::string type{};
  Faction faction = Faction::Warden;
  std::optional<std::string> hex{};
  std::optional<Coords> coords{};
  bool is_reserve = false;
  std::vector<StockpileItem> items{};
  // Only on public stockpiles.
  std::optional<Tech> tech{};
  std::optional<Timestamp> timestamp{};
  // Problems met while extracting this stockpile; absent when there were none.
  std::optional<std::vector<std::string>> errors{};

  friend bool operator==(const Stockpile&, const Stockpile&) = default;
};

// Identity of a stockpile across successive reads of one save: "type:hex:x,y:name", with the
// coordinates in fixed notation with six decimals, or "0,0" when the stockpile has none. Parts
// are not escaped, so a name containing ':' adds separators.
std::string stockpile_key(const Stockpile& stockpile);

}  // namespace stockrill
