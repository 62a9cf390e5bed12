#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/enum_names.hpp"
#include "format/shared_text.hpp"
#include "format/timestamp.hpp"

namespace stockrill {

enum class Faction { Warden, Colonial };

// Indexed by faction; the spelling used in the JSON output.
inline constexpr std::array faction_names = std::to_array<std::string_view>({"Warden", "Colonial"});
static_assert(names_every_enumerator<Faction>(faction_names));

inline std::string_view faction_name(Faction faction) {
  return faction_names[static_cast<std::size_t>(faction)];
}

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
static_assert(names_every_enumerator<TechSlot>(tech_slot_names));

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
  // Shared by the records of one read that hold the same code.
  SharedText code{};
  std::int32_t quantity = 0;
  // True for entries of the crate lists (ItemCrates, VehicleCrates, StructureCrates).
  bool crated = false;

  friend bool operator==(const StockpileItem&, const StockpileItem&) = default;
};

// What the public stockpile and the reserves of one map item have in common. Their records
// share one copy, so that a map item with many reserves costs its texts once.
struct MapItem {
  // The map item's "CodeName"; "Undefined" when the save gives none.
  std::string type{};
  Faction faction = Faction::Warden;
  std::optional<std::string> hex{};
  std::optional<Coords> coords{};
  // Upgrade levels; shown on the public stockpile only.
  std::optional<Tech> tech{};
  std::optional<Timestamp> timestamp{};
  // Problems met while extracting the map item; absent when there were none.
  std::optional<std::vector<std::string>> errors{};

  friend bool operator==(const MapItem&, const MapItem&) = default;
};

// One public or reserve stockpile of a map item. Copies share the map item, which no record
// changes once it is made; the rest is the record's own.
struct Stockpile {
  std::shared_ptr<const MapItem> map_item = std::make_shared<const MapItem>();
  // Empty for the public stockpile of a map item.
  std::string name{};
  bool is_reserve = false;
  std::vector<StockpileItem> items{};
  // The save the record was taken from, as its path was given or found in a directory, when the
  // records of several saves were merged; null for the records of one save. Shared by the
  // records of one save.
  std::shared_ptr<const std::string> source{};

  // The map item's upgrade levels on its public stockpile; absent on a reserve.
  const std::optional<Tech>& tech() const;

  // Equal when the map items and the sources are equal, shared or not.
  friend bool operator==(const Stockpile& a, const Stockpile& b) {
    const bool same_source = a.source && b.source ? *a.source == *b.source : a.source == b.source;
    return *a.map_item == *b.map_item && a.name == b.name && a.is_reserve == b.is_reserve &&
           a.items == b.items && same_source;
  }
};

// Identity of a stockpile across successive reads of one save: the type, hex and coordinates of
// its map item and its name. The coordinates count to six decimals, an empty type as
// "Undefined" and an absent hex as an empty one. The key shares the map item's texts.
class StockpileKey {
 public:
  explicit StockpileKey(const Stockpile& stockpile);

  // "type:hex:x,y:name", with the coordinates in fixed notation with six decimals, or "0,0"
  // when the stockpile has none. Parts are not escaped, so a name containing ':' adds
  // separators.
  std::string text() const;

  friend bool operator==(const StockpileKey& a, const StockpileKey& b) {
    return a.type() == b.type() && a.hex() == b.hex() && a.coords_ == b.coords_ &&
           a.name_ == b.name_;
  }

  struct Hash {
    std::size_t operator()(const StockpileKey& key) const;
  };

 private:
  std::string_view type() const;
  std::string_view hex() const;

  std::shared_ptr<const MapItem> map_item_;
  std::string coords_;
  std::string name_;
};

}  // namespace stockrill
