#include "stockpiles/extract.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "format/overloaded.hpp"
#include "reader/properties.hpp"
#include "reader/property.hpp"
#include "reader/struct_value.hpp"
#include "stockpiles/map_item_scan.hpp"

namespace stockrill {
namespace {

constexpr std::string_view kMissingTimestamp = "missing or invalid LastUpdated timestamp";

// A DateTime counts 100 ns ticks from 0001-01-01; 1970-01-01 lies a whole number of seconds
// (621355968000000000 ticks) after that.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kEpochSeconds = 62'135'596'800;

struct FactionList {
  std::string_view name;
  Faction faction;
};

constexpr std::array<FactionList, 2> kFactionLists = {{
    {"PinnedMapToolTipsC", Faction::Colonial},
    {"PinnedMapToolTipsW", Faction::Warden},
}};

struct ItemList {
  std::string_view name;
  bool crated;
};

constexpr std::array<ItemList, 6> kItemLists = {{
    {"Items", false},
    {"ItemCrates", true},
    {"Vehicles", false},
    {"VehicleCrates", true},
    {"Structures", false},
    {"StructureCrates", true},
}};

// The slots that a map item's stored level bytes fill, byte by byte, for each type that has
// upgrade levels.
struct TechLayout {
  std::string_view type;
  std::span<const TechSlot> slots;
};

using enum TechSlot;
constexpr TechSlot kGarrisonSlots[] = {ProvisionalGarrison, SmallGarrison, LargeGarrison};
constexpr TechSlot kTownBaseSlots[] = {ProvisionalGarrison, SmallGarrison, LargeGarrison, Industry,
                                       OccupiedTown,        Fortifications};
constexpr TechSlot kBorderBaseSlots[] = {ProvisionalGarrison};
constexpr TechSlot kRelicBaseSlots[] = {ProvisionalGarrison, SmallGarrison, LargeGarrison,
                                        Fortifications};
constexpr TechSlot kFortBaseSlots[] = {
    ProvisionalGarrison, SmallGarrison,    LargeGarrison,    T1Garrison, T2Garrison,     T3Garrison,
    ArtilleryGarrison,   T1SupportBunkers, T3SupportBunkers, Deployment, AdvancedBunkers};
constexpr TechSlot kGarrisonStationSlots[] = {ProvisionalGarrison, SmallGarrison, LargeGarrison,
                                              RadioStation, ArtilleryShelter};

constexpr TechLayout kTechLayouts[] = {
    {"Keep", kGarrisonSlots},
    {"TownBase1", kTownBaseSlots},
    {"TownBase2", kTownBaseSlots},
    {"TownBase3", kTownBaseSlots},
    {"BorderBase", kBorderBaseSlots},
    {"RelicBase1", kRelicBaseSlots},
    {"FortBaseT1", kFortBaseSlots},
    {"FortBaseT2", kFortBaseSlots},
    {"FortBaseT3", kFortBaseSlots},
    {"ForwardBase1", kGarrisonSlots},
    {"GarrisonStation", kGarrisonStationSlots},
};

// The first entry named `name`, in file order, that `match` accepts. `match` maps a property to
// a pointer or optional that is empty when the property is not of the kind sought, so that
// entries of that name holding something else are passed over.
template <class Match>
auto find_first(const Properties& list, std::string_view name, Match match) {
  using Result = decltype(match(std::declval<const Property&>()));
  for (const PropertyEntry& entry : list) {
    if (entry.key.name() != name) continue;
    if (Result found = match(entry.value)) return found;
  }
  return Result{};
}

template <class Kind>
const Kind* find_kind(const Properties& list, std::string_view name) {
  return find_first(list, name,
                    [](const Property& property) { return std::get_if<Kind>(&property.value); });
}

const Properties* nested_list(const StructValue& value) {
  return std::get_if<Properties>(&value.value);
}

const List<StructValue>* struct_array(const prop::Array& array) {
  const auto* structs = std::get_if<vec::Struct>(&array.value->value);
  return structs == nullptr ? nullptr : &structs->value;
}

const List<std::uint8_t>* byte_array(const prop::Array& array) {
  const auto* bytes = std::get_if<vec::Byte>(&array.value->value);
  return bytes == nullptr ? nullptr : &bytes->value;
}

// A stored quantity as the game's signed 32-bit count: narrower integers are extended, wider
// ones keep their low 32 bits. Floats, booleans, labels and the rest are not quantities.
std::optional<std::int32_t> as_quantity(const Property& property) {
  using Result = std::optional<std::int32_t>;
  return std::visit(
      Overloaded{
          [](const prop::Int8& v) -> Result { return v.value; },
          [](const prop::Int16& v) -> Result { return v.value; },
          [](const prop::Int& v) -> Result { return v.value; },
          [](const prop::UInt8& v) -> Result { return v.value; },
          [](const prop::UInt16& v) -> Result { return v.value; },
          [](const prop::UInt32& v) -> Result { return static_cast<std::int32_t>(v.value); },
          [](const prop::Int64& v) -> Result { return static_cast<std::int32_t>(v.value); },
          [](const prop::UInt64& v) -> Result { return static_cast<std::int32_t>(v.value); },
          [](const prop::Byte& v) -> Result { return v.value; },
          [](const auto&) -> Result { return std::nullopt; },
      },
      property.value);
}

std::optional<double> as_coordinate(const Property& property) {
  if (const auto* d = std::get_if<prop::Double>(&property.value)) return d->value;
  if (const auto* f = std::get_if<prop::Float>(&property.value)) return f->value;
  return std::nullopt;
}

// The region name follows the last "::" of a MapId, occurrences counted from the start without
// overlap (so ":::" leaves ":").
std::string hex_of(std::string_view map_id) {
  std::size_t start = 0;
  for (std::size_t at = map_id.find("::"); at != std::string_view::npos;
       at = map_id.find("::", start)) {
    start = at + 2;
  }
  return std::string(map_id.substr(start));
}

std::optional<Coords> read_coords(const Properties& item) {
  const auto* coords = find_kind<prop::Struct>(item, "NormalizedMapCoords");
  if (coords == nullptr) return std::nullopt;
  if (const auto* vector = std::get_if<Vector2D>(&coords->value->value)) {
    return Coords{vector->x, vector->y};
  }
  if (const Properties* fields = nested_list(*coords->value)) {
    return Coords{find_first(*fields, "x", as_coordinate).value_or(0.0),
                  find_first(*fields, "y", as_coordinate).value_or(0.0)};
  }
  return std::nullopt;
}

// Whole seconds from 1970 to a tick count, truncated toward zero. Starting from the quotient of
// the ticks keeps every tick count in range. The epoch is a whole number of seconds, so that
// start is off by one only before 1970 with a positive sub-second remainder, which then points
// toward the epoch.
std::chrono::sys_seconds seconds_since_epoch(std::int64_t ticks) {
  std::int64_t seconds = ticks / kTicksPerSecond - kEpochSeconds;
  if (seconds < 0 && ticks % kTicksPerSecond > 0) ++seconds;
  return std::chrono::sys_seconds{std::chrono::seconds{seconds}};
}

void read_timestamp(const Properties& item, MapItem& map_item) {
  const auto* last_updated = find_kind<prop::Struct>(item, "LastUpdated");
  const auto* date =
      last_updated == nullptr ? nullptr : std::get_if<DateTime>(&last_updated->value->value);
  if (date != nullptr && date->ticks != 0) {
    map_item.timestamp = Timestamp{seconds_since_epoch(date->ticks)};
  } else {
    map_item.errors = std::vector<std::string>{std::string(kMissingTimestamp)};
  }
}

// The details' own levels when they hold any; otherwise those of the map item's initial
// details, which some map items (keeps among them) are the only ones to fill.
std::span<const std::uint8_t> level_bytes(const Properties& item, const Properties& details) {
  if (const auto* values = find_kind<prop::Array>(details, "Values")) {
    const auto* bytes = byte_array(*values);
    if (bytes != nullptr && !bytes->empty()) return bytes->span();
  }
  const auto* initial = find_kind<prop::Struct>(item, "InitalMapItemDetails");
  const Properties* initial_list = initial == nullptr ? nullptr : nested_list(*initial->value);
  if (initial_list == nullptr) return {};
  const auto* values = find_kind<prop::Array>(*initial_list, "Values");
  const auto* bytes = values == nullptr ? nullptr : byte_array(*values);
  if (bytes == nullptr) return {};
  return bytes->span();
}

// An element of an item list as it lies in the tree.
struct ItemView {
  std::string_view code;
  std::int32_t quantity;
  std::uint32_t position = 0;  // in its list
};

std::optional<ItemView> view_item(const StructValue& element) {
  const Properties* fields = nested_list(element);
  if (fields == nullptr) return std::nullopt;
  return ItemView{find_string(*fields, "CodeName").value_or(""),
                  find_first(*fields, "Quantity", as_quantity).value_or(0)};
}

std::vector<StockpileItem> items_of(const Properties& list, SharedTexts& codes) {
  const auto* info = find_kind<prop::Struct>(list, "StockpileInfo");
  return info == nullptr ? std::vector<StockpileItem>{} : read_items(*info->value, codes);
}

void extract_map_item(const Properties& item, Faction faction, SharedTexts& codes,
                      std::vector<Stockpile>& out) {
  const auto* details_entry = find_kind<prop::Struct>(item, "RecentMapItemDetails");
  const Properties* details =
      details_entry == nullptr ? nullptr : nested_list(*details_entry->value);
  if (details == nullptr) return;

  auto shared = std::make_shared<MapItem>();
  const std::optional<std::string_view> type = find_string(item, "CodeName");
  shared->type = type && !type->empty() ? std::string(*type) : std::string("Undefined");
  shared->faction = faction;
  if (const std::optional<std::string_view> map_id = find_string(item, "MapId")) {
    shared->hex = hex_of(*map_id);
  }
  shared->coords = read_coords(item);
  shared->tech = decode_tech(shared->type, level_bytes(item, *details));
  read_timestamp(item, *shared);
  const std::shared_ptr<const MapItem> map_item = std::move(shared);

  out.push_back(Stockpile{.map_item = map_item, .items = items_of(*details, codes)});

  const auto* reserves_entry = find_kind<prop::Array>(*details, "ReserveStockpileInfoList");
  const auto* reserves = reserves_entry == nullptr ? nullptr : struct_array(*reserves_entry);
  if (reserves == nullptr) return;
  for (const StructValue& element : *reserves) {
    const Properties* reserve_list = nested_list(element);
    if (reserve_list == nullptr) continue;
    out.push_back(Stockpile{
        .map_item = map_item,
        .name = std::string(find_string(*reserve_list, "StockpileName").value_or("")),
        .is_reserve = true,
        .items = items_of(*reserve_list, codes),
    });
  }
}

// The first root entry of the list's name that is an array of structs.
const List<StructValue>* find_map_items(const Properties& root, const FactionList& faction_list) {
  return find_first(root, faction_list.name,
                    [](const Property& property) -> const List<StructValue>* {
                      const auto* array = std::get_if<prop::Array>(&property.value);
                      return array == nullptr ? nullptr : struct_array(*array);
                    });
}

}  // namespace

std::vector<Stockpile> extract_stockpiles(const Properties& root) {
  std::vector<Stockpile> stockpiles;
  SharedTexts codes;
  for (const FactionList& faction_list : kFactionLists) {
    const auto* map_items = find_map_items(root, faction_list);
    if (map_items == nullptr) continue;
    for (const StructValue& element : *map_items) {
      if (const Properties* item = nested_list(element)) {
        extract_map_item(*item, faction_list.faction, codes, stockpiles);
      }
    }
  }
  return stockpiles;
}

std::optional<std::size_t> map_item_list(std::string_view name) {
  const auto* list = std::ranges::find(kFactionLists, name, &FactionList::name);
  if (list == kFactionLists.end()) return std::nullopt;
  return static_cast<std::size_t>(list - kFactionLists.begin());
}

void extract_map_item_element(const StructValue& element, std::size_t list, SharedTexts& codes,
                              std::vector<Stockpile>& out) {
  if (const Properties* item = nested_list(element)) {
    extract_map_item(*item, kFactionLists[list].faction, codes, out);
  }
}

std::vector<Stockpile> scanned_stockpiles(StockpileScan& scan) {
  std::vector<Stockpile> stockpiles;
  for (StockpileRecords* list : scan.counted()) {
    if (list == nullptr) continue;
    if (stockpiles.empty()) {
      stockpiles = std::move(list->records);
    } else {
      std::ranges::move(list->records, std::back_inserter(stockpiles));
    }
  }
  return stockpiles;
}

bool holds_map_item_lists(const Properties& root) {
  return std::ranges::any_of(kFactionLists, [&root](const FactionList& faction_list) {
    return find_map_items(root, faction_list) != nullptr;
  });
}

std::vector<StockpileItem> read_items(const StructValue& info, SharedTexts& codes) {
  std::vector<StockpileItem> items;
  const Properties* lists = nested_list(info);
  if (lists == nullptr) return items;
  // Only the first array of a list's name counts, even when it is not an array of structs.
  std::array<const List<StructValue>*, kItemLists.size()> elements_of{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < kItemLists.size(); ++i) {
    const auto* array = find_kind<prop::Array>(*lists, kItemLists[i].name);
    elements_of[i] = array == nullptr ? nullptr : struct_array(*array);
    if (elements_of[i] != nullptr) count += elements_of[i]->size();
  }
  items.reserve(count);
  // Each list is sorted as views and numbers, before any text is copied.
  std::vector<ItemView> sorted;
  for (std::size_t i = 0; i < kItemLists.size(); ++i) {
    const ItemList& item_list = kItemLists[i];
    const List<StructValue>* elements = elements_of[i];
    if (elements == nullptr) continue;
    sorted.clear();
    for (const StructValue& element : *elements) {
      if (std::optional<ItemView> item = view_item(element)) {
        item->position = static_cast<std::uint32_t>(sorted.size());
        sorted.push_back(*item);
      }
    }
    // Largest quantity first, equal quantities in stored order.
    std::sort(sorted.begin(), sorted.end(), [](const ItemView& a, const ItemView& b) {
      return a.quantity != b.quantity ? a.quantity > b.quantity : a.position < b.position;
    });
    for (const ItemView& item : sorted) {
      items.push_back(StockpileItem{codes.share(item.code), item.quantity, item_list.crated});
    }
  }
  return items;
}

std::optional<Tech> decode_tech(std::string_view type, std::span<const std::uint8_t> levels) {
  const auto* layout = std::ranges::find(kTechLayouts, type, &TechLayout::type);
  if (layout == std::end(kTechLayouts) || levels.empty()) return std::nullopt;
  Tech tech;
  const std::size_t count = std::min(levels.size(), layout->slots.size());
  for (std::size_t j = 0; j < count; ++j) tech[layout->slots[j]] = levels[j];
  return tech;
}

std::optional<std::string_view> find_string(const Properties& list, std::string_view name) {
  return find_first(list, name, [](const Property& property) -> std::optional<std::string_view> {
    if (const auto* s = std::get_if<prop::Str>(&property.value)) return s->value;
    if (const auto* n = std::get_if<prop::Name>(&property.value)) return n->value;
    if (const auto* e = std::get_if<prop::Enum>(&property.value)) return e->value;
    return std::nullopt;
  });
}

}  // namespace stockrill
