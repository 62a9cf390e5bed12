/*
 * Tests extract_stockpiles, which walks a parsed save's root property list into Stockpile records,
 * and its helpers decode_tech, read_items and find_string. Trees are built with test helpers:
 * properties takes name and value fields, with an optional third number giving a repeated name its
 * own entry, and with() adds fields to an existing list. Each map item in the Colonial or Warden
 * list yields a public stockpile followed by one per reserve, all pointing at one shared MapItem
 * with type, faction, hex, coords, timestamp, tech and errors. Most tests pin down which entry
 * wins when a name repeats or a value has an unexpected kind.
 */
#include "stockpiles/extract.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reader/properties.hpp"
#include "reader/property.hpp"
#include "reader/struct_value.hpp"
#include "stockpiles/stockpile_json.hpp"
#include "support/stockpile_record.hpp"
#include "tree_builder.hpp"

namespace stockrill {
namespace {

using namespace std::chrono;
using namespace test;

// 1970-01-01 in DateTime ticks.
constexpr std::int64_t kEpochTicks = 621355968000000000;
// Ten million ticks per second, so one tick is 100 nanoseconds.
constexpr std::int64_t kTicksPerSecond = 10000000;
const std::vector<std::string> kMissingTimestamp = {"missing or invalid LastUpdated timestamp"};

// Failure messages show records as JSON.
std::string json(const std::vector<Stockpile>& stockpiles) {
  return write_stockpiles(stockpiles, JsonStyle::Pretty);
}

// The list with `fields` added (or, for a key already present, replaced in place).
Properties with(const Properties& list, const std::vector<Field>& fields) {
  std::vector<PropertyEntry> entries(list.begin(), list.end());
  for (const Field& field : fields) {
    // The key pairs index and name, so {"LastUpdated", date(t)} with the default index replaces
    // map_item's own time stamp, while a field given index 1 sits beside it.
    entries.push_back({PropertyKey(field.index, stored(field.name)), field.value});
  }
  return Properties::build(arena(), 0, entries);
}

// A map item with a type, a valid time stamp and empty details: one public stockpile.
Properties map_item(std::string_view type, const std::vector<Field>& more = {}) {
  return with(properties({{"CodeName", str(type)},
                          {"LastUpdated", date(kEpochTicks)},
                          {"RecentMapItemDetails", nested({})}}),
              more);
}

Properties colonial(std::initializer_list<Properties> items) {
  // The Colonial list is the one extract_stockpiles reads first, so tests of a single item use it.
  return properties({{"PinnedMapToolTipsC", list_array(items)}});
}

// The stockpiles of one Colonial map item.
std::vector<Stockpile> extract_one(const Properties& item) {
  return extract_stockpiles(colonial({item}));
}

Property items_info(std::initializer_list<Field> lists) {
  return nested(properties(lists));
}

Properties item(std::string_view code, const Property& quantity) {
  return properties({{"CodeName", str(code)}, {"Quantity", quantity}});
}

Property qty(std::int32_t quantity) {
  // An Int entry, the plain 32-bit integer kind.
  return {prop::Int{quantity}};
}

TEST(ExtractStockpiles, NoFactionListsOrEmptyOnesYieldNothing) {
  EXPECT_TRUE(extract_stockpiles(Properties{}).empty());
  EXPECT_TRUE(extract_stockpiles(properties({{"PinnedMapToolTipsC", list_array({})},
                                             {"PinnedMapToolTipsW", list_array({})}}))
                  .empty());
}

TEST(ExtractStockpiles, ColonialFirstThenWardenEachPublicBeforeItsReserves) {
  const Properties reserves = properties(
      {{"ReserveStockpileInfoList", list_array({properties({{"StockpileName", str("R1")}}),
                                                properties({{"StockpileName", str("R2")}})})}});
  // The Warden list comes first in the file; a map item stored twice is extracted twice.
  const Properties root = properties(
      {{"PinnedMapToolTipsW", list_array({map_item("Seaport"), map_item("Keep")})},
       {"PinnedMapToolTipsC",
        list_array({map_item("StorageFacility", {{"RecentMapItemDetails", nested(reserves)}}),
                    map_item("Seaport")})}});
  const std::vector<Stockpile> stockpiles = extract_stockpiles(root);

  struct Expected {
    std::string type;
    Faction faction;
    std::string name;
    bool is_reserve;
  };
  // Although the Warden list is stored first, Colonial records come first. Each public record
  // precedes its reserves in list order (R1, then R2).
  const std::vector<Expected> expected = {
      {"StorageFacility", Faction::Colonial, "", false},
      {"StorageFacility", Faction::Colonial, "R1", true},
      {"StorageFacility", Faction::Colonial, "R2", true},
      {"Seaport", Faction::Colonial, "", false},
      {"Seaport", Faction::Warden, "", false},
      {"Keep", Faction::Warden, "", false},
  };
  ASSERT_EQ(stockpiles.size(), expected.size()) << json(stockpiles);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(stockpiles[i].map_item->type, expected[i].type) << i;
    EXPECT_EQ(stockpiles[i].map_item->faction, expected[i].faction) << i;
    EXPECT_EQ(stockpiles[i].name, expected[i].name) << i;
    EXPECT_EQ(stockpiles[i].is_reserve, expected[i].is_reserve) << i;
  }
}

TEST(ExtractStockpiles, FactionListIsTheFirstStructArrayOfItsName) {
  // The string and the Int array under this name are passed over, and of the two struct arrays
  // only the first (index 2) is read, so Second never appears.
  const Properties root = properties({
      {"PinnedMapToolTipsC", str("not an array")},
      {"PinnedMapToolTipsC", int_array({1, 2}), 1},
      {"PinnedMapToolTipsC", list_array({map_item("First")}), 2},
      {"PinnedMapToolTipsC", list_array({map_item("Second")}), 3},
  });
  const std::vector<Stockpile> stockpiles = extract_stockpiles(root);
  ASSERT_EQ(stockpiles.size(), 1u) << json(stockpiles);
  EXPECT_EQ(stockpiles[0].map_item->type, "First");
}

TEST(ExtractStockpiles, ElementsThatAreNotNestedListsAreSkipped) {
  // The Vector2D element gives no record, and the nested list after it still does.
  const Properties root = properties(
      {{"PinnedMapToolTipsC",
        struct_array({StructValue{Vector2D{1, 2}}, nested_value(map_item("Seaport"))})}});
  const std::vector<Stockpile> stockpiles = extract_stockpiles(root);
  ASSERT_EQ(stockpiles.size(), 1u) << json(stockpiles);
  EXPECT_EQ(stockpiles[0].map_item->type, "Seaport");
}

TEST(ExtractStockpiles, MapItemWithoutUsableDetailsYieldsNothing) {
  // Every other field is present, but without nested details the item gives no stockpile; a
  // Vector2D or a string in place of the details does the same.
  const Properties complete_but_details = properties({{"CodeName", str("Seaport")},
                                                      {"MapId", str("World::TerminusHex")},
                                                      {"NormalizedMapCoords", vector2d(0.5, 0.5)},
                                                      {"LastUpdated", date(kEpochTicks)}});
  EXPECT_TRUE(extract_one(complete_but_details).empty());
  EXPECT_TRUE(
      extract_one(with(complete_but_details, {{"RecentMapItemDetails", vector2d(1, 1)}})).empty());
  EXPECT_TRUE(
      extract_one(with(complete_but_details, {{"RecentMapItemDetails", str("details")}})).empty());
}

TEST(ExtractStockpiles, DetailsAloneGiveAPublicStockpileWithDefaults) {
  const std::vector<Stockpile> stockpiles =
      extract_one(properties({{"RecentMapItemDetails", nested({})}}));
  // Details alone give type Undefined and the faction of the list holding the item. The other
  // fields stay at their defaults, and the missing time stamp becomes an error.
  const Stockpile expected =
      record({.type = "Undefined", .faction = Faction::Colonial, .errors = kMissingTimestamp},
             {.name = "", .is_reserve = false});
  ASSERT_EQ(stockpiles.size(), 1u);
  EXPECT_EQ(stockpiles[0], expected) << json(stockpiles);
}

TEST(ExtractStockpiles, TypeIsTheFirstStringEntryNamedCodeName) {
  struct Case {
    const char* label;
    Properties item;
    std::string type;
  };
  const Property details = nested({});
  // Str, Name and Enum entries all give the type, while Text and Object entries are passed over.
  // An empty string counts as no type and gives Undefined, unlike find_string, which returns it.
  const Case cases[] = {
      {"Str", properties({{"CodeName", str("Seaport")}, {"RecentMapItemDetails", details}}),
       "Seaport"},
      {"Name", properties({{"CodeName", name("Keep")}, {"RecentMapItemDetails", details}}), "Keep"},
      {"Enum", properties({{"CodeName", enum_value("Town")}, {"RecentMapItemDetails", details}}),
       "Town"},
      {"text and object passed over",
       properties({{"CodeName", text()},
                   {"CodeName", object("/Game/Obj"), 1},
                   {"CodeName", str("Seaport"), 2},
                   {"RecentMapItemDetails", details}}),
       "Seaport"},
      {"empty", properties({{"CodeName", str("")}, {"RecentMapItemDetails", details}}),
       "Undefined"},
      {"only a text", properties({{"CodeName", text()}, {"RecentMapItemDetails", details}}),
       "Undefined"},
  };
  for (const Case& c : cases) {
    const std::vector<Stockpile> stockpiles = extract_one(c.item);
    ASSERT_EQ(stockpiles.size(), 1u) << c.label;
    EXPECT_EQ(stockpiles[0].map_item->type, c.type) << c.label;
  }
}

TEST(ExtractStockpiles, HexIsTheTextAfterTheLastSeparatorOfMapId) {
  struct Case {
    std::optional<Property> map_id;
    std::optional<std::string> hex;
  };
  // Separators are double colons taken from the left: in ":::" the first two colons separate and
  // ":" remains, "::::" holds two separators and leaves "", and a single colon in "a:b" is not
  // one. A Text entry or no MapId gives no hex, but an empty string gives an empty hex.
  const Case cases[] = {
      {str("a::b::c"), "c"},
      {str(":::"), ":"},
      {str("::::"), ""},
      {str("TerminusHex"), "TerminusHex"},
      {str("a:b"), "a:b"},
      {str(""), ""},
      {name("World::DeadLandsHex"), "DeadLandsHex"},
      {text(), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Properties item = map_item("Seaport");
    if (c.map_id) item = with(item, {{"MapId", *c.map_id}});
    const std::vector<Stockpile> stockpiles = extract_one(item);
    ASSERT_EQ(stockpiles.size(), 1u);
    EXPECT_EQ(stockpiles[0].map_item->hex, c.hex) << json(stockpiles);
  }
}

TEST(ExtractStockpiles, CoordsFromAVectorOrANestedList) {
  struct Case {
    const char* label;
    std::vector<Field> fields;
    std::optional<Coords> coords;
  };
  // x and y are each the first Double or Float of that name; Int and string entries are passed
  // over. A float is widened, so 0.1f compares as about 0.10000000149, not 0.1. A nested list
  // without x and y gives 0,0; a struct of another kind gives no coords.
  const Case cases[] = {
      {"vector", {{"NormalizedMapCoords", vector2d(0.125, -3.5)}}, Coords{0.125, -3.5}},
      {"nested double and widened float",
       {{"NormalizedMapCoords",
         nested(properties({{"x", {prop::Double{0.1}}}, {"y", {prop::Float{0.1f}}}}))}},
       Coords{0.1, static_cast<double>(0.1f)}},
      {"nested entries of other kinds passed over",
       {{"NormalizedMapCoords", nested(properties({{"x", {prop::Int{7}}},
                                                   {"x", {prop::Double{0.75}}, 1},
                                                   {"y", str("1")},
                                                   {"y", {prop::Float{0.5f}}, 1}}))}},
       Coords{0.75, 0.5}},
      {"nested without x and y", {{"NormalizedMapCoords", nested({})}}, Coords{0.0, 0.0}},
      {"a struct of another kind", {{"NormalizedMapCoords", date(5)}}, std::nullopt},
      {"first struct entry counts",
       {{"NormalizedMapCoords", str("0,0")}, {"NormalizedMapCoords", vector2d(2, 3), 1}},
       Coords{2, 3}},
      {"missing", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::vector<Stockpile> stockpiles = extract_one(map_item("Seaport", c.fields));
    ASSERT_EQ(stockpiles.size(), 1u) << c.label;
    EXPECT_EQ(stockpiles[0].map_item->coords, c.coords) << c.label;
  }
}

TEST(ExtractStockpiles, TimestampTruncatesToWholeSecondsThenCountsFromTheEpoch) {
  struct Case {
    const char* label;
    std::int64_t ticks;
    sys_seconds timestamp;
  };
  const sys_seconds epoch = sys_days{1970y / 1 / 1};
  // The offset is ticks less kEpochTicks, divided by kTicksPerSecond and truncated toward zero.
  // For example, 1.5 s before the epoch gives -1 s, and tick 1 lies 62135596799.9999999 s before
  // the epoch, which truncates to one second after year 1 begins.
  const Case cases[] = {
      {"epoch", kEpochTicks, epoch},
      {"sub-second remainder dropped", kEpochTicks + 2 * kTicksPerSecond - 1, epoch + 1s},
      {"before 1970, truncated toward zero first", kEpochTicks - kTicksPerSecond * 3 / 2,
       epoch - 1s},
      {"before 1970, whole seconds", kEpochTicks - 86400 * kTicksPerSecond,
       sys_days{1969y / 12 / 31}},
      {"a day in 2024",
       kEpochTicks +
           (sys_days{2024y / 3 / 1} + 12h + 34min + 56s - epoch).count() * kTicksPerSecond +
           1234567,
       sys_days{2024y / 3 / 1} + 12h + 34min + 56s},
      // Truncating a negative offset toward zero moves it forward in time.
      {"first tick of year 1", 1, sys_days{year{1} / 1 / 1} + 1s},
      {"one and a half seconds into year 1", kTicksPerSecond * 3 / 2,
       sys_days{year{1} / 1 / 1} + 2s},
      {"far future",
       (sys_days{9999y / 12 / 31} + 86399s - epoch).count() * kTicksPerSecond + kEpochTicks +
           9999999,
       sys_days{9999y / 12 / 31} + 86399s},
      {"largest tick count", std::numeric_limits<std::int64_t>::max(),
       sys_seconds{seconds{860201606885}}},
      {"negative, remainder dropped toward zero", -kTicksPerSecond * 3 / 2,
       sys_seconds{seconds{-62135596801}}},
      {"smallest tick count", std::numeric_limits<std::int64_t>::min(),
       sys_seconds{seconds{-984472800485}}},
  };
  // For the extremes, the largest count is 922337203685 whole seconds of ticks, less 62135596800
  // to the epoch, giving 860201606885. The smallest gives -922337203685 - 62135596800 =
  // -984472800485, and -1.5 s of ticks gives -62135596801.
  for (const Case& c : cases) {
    const std::vector<Stockpile> stockpiles =
        extract_one(map_item("Seaport", {{"LastUpdated", date(c.ticks)}}));
    ASSERT_EQ(stockpiles.size(), 1u) << c.label;
    EXPECT_EQ(stockpiles[0].map_item->timestamp, (Timestamp{c.timestamp, 0})) << c.label;
    EXPECT_EQ(stockpiles[0].map_item->errors, std::nullopt) << c.label;
  }
}

TEST(ExtractStockpiles, TimestampIsTheFirstStructEntryNamedLastUpdated) {
  // The Int64 entry named LastUpdated is passed over, and the date entry at index 1 gives the
  // epoch plus 10 seconds.
  const std::vector<Stockpile> stockpiles = extract_one(
      map_item("Seaport", {{"LastUpdated", {prop::Int64{kEpochTicks + 1}}},
                           {"LastUpdated", date(kEpochTicks + 10 * kTicksPerSecond), 1}}));
  ASSERT_EQ(stockpiles.size(), 1u);
  EXPECT_EQ(stockpiles[0].map_item->timestamp, (Timestamp{sys_days{1970y / 1 / 1} + 10s, 0}));
}

TEST(ExtractStockpiles, UnusableTimestampIsAnErrorOfEveryStockpileOfTheMapItem) {
  const Property details = nested(
      properties({{"ReserveStockpileInfoList", list_array({properties({}), properties({})})}}));
  // A missing entry, a date of zero ticks, a Vector2D and a bare Int64 are all unusable; zero
  // ticks counts as missing, although one tick is accepted above. Each case gives the public
  // record and two unnamed reserves.
  const std::vector<Field> cases[] = {
      {},
      {{"LastUpdated", date(0)}},
      {{"LastUpdated", vector2d(1, 2)}},
      {{"LastUpdated", {prop::Int64{kEpochTicks}}}},
  };
  for (const std::vector<Field>& fields : cases) {
    const std::vector<Stockpile> stockpiles = extract_one(with(
        properties({{"CodeName", str("Seaport")}, {"RecentMapItemDetails", details}}), fields));
    ASSERT_EQ(stockpiles.size(), 3u) << json(stockpiles);
    for (const Stockpile& stockpile : stockpiles) {
      EXPECT_EQ(stockpile.map_item->timestamp, std::nullopt) << json(stockpiles);
      EXPECT_EQ(stockpile.map_item->errors, kMissingTimestamp) << json(stockpiles);
    }
  }
}

TEST(ExtractStockpiles, ReservesShareTheMapItemFieldsButNotItsTech) {
  const Property info = items_info({{"Items", list_array({item("Rifle", qty(3))})}});
  // The reserve list holds a named reserve with one Rifle, a Vector2D element that is dropped, and
  // a reserve whose Text name becomes the empty name.
  const Properties reserve_lists = properties({
      {"ReserveStockpileInfoList",
       struct_array(
           {nested_value(properties({{"StockpileName", str("Main")}, {"StockpileInfo", info}})),
            StructValue{Vector2D{0, 0}}, nested_value(properties({{"StockpileName", text()}}))})},
  });
  const Properties keep = properties(
      {{"CodeName", str("Keep")},
       {"MapId", str("World::TerminusHex")},
       {"NormalizedMapCoords", vector2d(0.5, 0.25)},
       {"LastUpdated", date(kEpochTicks)},
       {"RecentMapItemDetails", nested(with(reserve_lists, {{"Values", byte_array({1, 2})}}))}});
  const std::vector<Stockpile> stockpiles = extract_one(keep);

  // Values bytes 1 and 2 fill the first two slots of the Keep layout.
  Tech tech;
  tech[TechSlot::ProvisionalGarrison] = 1;
  tech[TechSlot::SmallGarrison] = 2;
  const Stockpile public_stockpile = record({.type = "Keep",
                                             .faction = Faction::Colonial,
                                             .hex = "TerminusHex",
                                             .coords = Coords{0.5, 0.25},
                                             .tech = tech,
                                             .timestamp = Timestamp{sys_days{1970y / 1 / 1}, 0}});
  Stockpile main = public_stockpile;
  main.name = "Main";
  main.is_reserve = true;
  main.items = {{"Rifle", 3, false}};
  Stockpile unnamed = public_stockpile;
  unnamed.is_reserve = true;
  EXPECT_EQ(stockpiles, (std::vector<Stockpile>{public_stockpile, main, unnamed}))
      << json(stockpiles);
  // One copy of the map item for all three records.
  ASSERT_EQ(stockpiles.size(), 3u);
  // Both reserves hold the very same MapItem pointer as the public record, yet tech() on a reserve
  // is empty while the public record's is set.
  EXPECT_EQ(stockpiles[1].map_item, stockpiles[0].map_item);
  EXPECT_EQ(stockpiles[2].map_item, stockpiles[0].map_item);
  EXPECT_EQ(stockpiles[1].tech(), std::nullopt);
}

TEST(ExtractStockpiles, ReserveListThatIsNotAStructArrayGivesNoReserves) {
  // The first ReserveStockpileInfoList entry is a byte array, so the struct array at index 1 is
  // not read and only the public record remains.
  const std::vector<Stockpile> stockpiles = extract_one(map_item(
      "Seaport",
      {{"RecentMapItemDetails",
        nested(properties({{"ReserveStockpileInfoList", byte_array({1})},
                           {"ReserveStockpileInfoList", list_array({properties({})}), 1}}))}}));
  EXPECT_EQ(stockpiles.size(), 1u) << json(stockpiles);
}

TEST(ExtractStockpiles, PublicItemsComeFromTheFirstStructNamedStockpileInfo) {
  const Property info = items_info({{"Items", list_array({item("Rifle", qty(4))})}});
  struct Case {
    Property first;
    std::vector<StockpileItem> items;
  };
  // A struct that is not a nested list still ends the search, and has no items.
  const Case cases[] = {
      {str("not a struct"), {{"Rifle", 4, false}}},
      {vector2d(0, 0), {}},
  };
  // A string first entry is passed over, so the info at index 1 gives Rifle 4; a Vector2D first
  // entry yields no items.
  for (const Case& c : cases) {
    const Property details =
        nested(properties({{"StockpileInfo", c.first}, {"StockpileInfo", info, 1}}));
    const std::vector<Stockpile> stockpiles =
        extract_one(map_item("Seaport", {{"RecentMapItemDetails", details}}));
    ASSERT_EQ(stockpiles.size(), 1u);
    EXPECT_EQ(stockpiles[0].items, c.items) << json(stockpiles);
  }
}

// Level bytes: the details' "Values" when it is a non-empty byte array, else those of
// "InitalMapItemDetails".
TEST(ExtractStockpiles, TechFromTheDetailsValuesOrTheInitialDetails) {
  struct Case {
    const char* label;
    std::string type;
    std::vector<Field> details;
    std::vector<Field> item;
    std::vector<std::uint8_t> levels;  // empty: no tech
  };
  const Property initial = nested(properties({{"Values", byte_array({7, 8, 9})}}));
  // The details' Values wins when it is a non-empty byte array; an empty one, an Int array or none
  // falls back to the initial details. A string Values is passed over for the first array, the
  // byte array {4}. A fallback that is not a nested list, or whose Values is empty or not bytes,
  // gives no tech, and Seaport has no layout at all.
  const Case cases[] = {
      {"details values",
       "Keep",
       {{"Values", byte_array({1, 2, 3})}},
       {{"InitalMapItemDetails", initial}},
       {1, 2, 3}},
      {"empty details values fall back",
       "Keep",
       {{"Values", byte_array({})}},
       {{"InitalMapItemDetails", initial}},
       {7, 8, 9}},
      {"details values of ints fall back",
       "Keep",
       {{"Values", int_array({1})}},
       {{"InitalMapItemDetails", initial}},
       {7, 8, 9}},
      {"no details values fall back", "Keep", {}, {{"InitalMapItemDetails", initial}}, {7, 8, 9}},
      {"first array named Values",
       "Keep",
       {{"Values", str("x")}, {"Values", byte_array({4}), 1}, {"Values", byte_array({5}), 2}},
       {},
       {4}},
      {"initial values not a byte array",
       "Keep",
       {{"Values", byte_array({})}},
       {{"InitalMapItemDetails", nested(properties({{"Values", int_array({1, 2})}}))}},
       {}},
      {"initial details not a nested list",
       "Keep",
       {},
       {{"InitalMapItemDetails", vector2d(1, 2)}},
       {}},
      {"initial values empty",
       "Keep",
       {},
       {{"InitalMapItemDetails", nested(properties({{"Values", byte_array({})}}))}},
       {}},
      {"no levels anywhere", "Keep", {}, {}, {}},
      {"type without layout", "Seaport", {{"Values", byte_array({1, 2, 3})}}, {}, {}},
  };
  for (const Case& c : cases) {
    const Properties details = with({}, c.details);
    const std::vector<Stockpile> stockpiles =
        extract_one(with(map_item(c.type, {{"RecentMapItemDetails", nested(details)}}), c.item));
    ASSERT_EQ(stockpiles.size(), 1u) << c.label;
    // Levels are checked through decode_tech, and tech exists exactly when some levels were found.
    EXPECT_EQ(stockpiles[0].tech(), decode_tech(c.type, c.levels)) << c.label;
    EXPECT_EQ(stockpiles[0].tech().has_value(), !c.levels.empty()) << c.label;
  }
}

struct TechCase {
  const char* type;
  std::vector<std::uint8_t> levels;
  std::vector<std::pair<TechSlot, std::uint8_t>> set;  // empty: no tech
};

TEST(DecodeTech, FillsTheSlotsOfTheTypesLayoutInOrder) {
  using enum TechSlot;
  // Slots fill in layout order from the first byte. Extra bytes are ignored (Keep's fourth,
  // BorderBase's last four), fewer bytes fill only the leading slots (TownBase1), and zero levels
  // still make a tech. Types must match exactly, so "keep" and "Keep " have no layout, and no
  // bytes give no tech.
  const TechCase cases[] = {
      {"Keep", {1, 2, 3, 4}, {{ProvisionalGarrison, 1}, {SmallGarrison, 2}, {LargeGarrison, 3}}},
      {"ForwardBase1",
       {0, 0, 0},
       {{ProvisionalGarrison, 0}, {SmallGarrison, 0}, {LargeGarrison, 0}}},
      {"TownBase1", {1, 2}, {{ProvisionalGarrison, 1}, {SmallGarrison, 2}}},
      {"TownBase3",
       {1, 2, 3, 4, 5, 6, 7},
       {{ProvisionalGarrison, 1},
        {SmallGarrison, 2},
        {LargeGarrison, 3},
        {Industry, 4},
        {OccupiedTown, 5},
        {Fortifications, 6}}},
      {"BorderBase", {9, 8, 7, 6, 5}, {{ProvisionalGarrison, 9}}},
      {"RelicBase1",
       {1, 2, 3, 4},
       {{ProvisionalGarrison, 1}, {SmallGarrison, 2}, {LargeGarrison, 3}, {Fortifications, 4}}},
      {"FortBaseT2", {1, 2, 3}, {{ProvisionalGarrison, 1}, {SmallGarrison, 2}, {LargeGarrison, 3}}},
      {"FortBaseT3",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {{ProvisionalGarrison, 1},
        {SmallGarrison, 2},
        {LargeGarrison, 3},
        {T1Garrison, 4},
        {T2Garrison, 5},
        {T3Garrison, 6},
        {ArtilleryGarrison, 7},
        {T1SupportBunkers, 8},
        {T3SupportBunkers, 9},
        {Deployment, 10},
        {AdvancedBunkers, 11}}},
      {"GarrisonStation",
       {1, 2, 3, 4, 5},
       {{ProvisionalGarrison, 1},
        {SmallGarrison, 2},
        {LargeGarrison, 3},
        {RadioStation, 4},
        {ArtilleryShelter, 5}}},
      {"keep", {1, 2, 3}, {}},
      {"Keep ", {1, 2, 3}, {}},
      {"Seaport", {1, 2, 3}, {}},
      {"Keep", {}, {}},
  };
  for (const TechCase& c : cases) {
    // An empty set list stands for no tech at all, not a tech with every slot unset.
    std::optional<Tech> expected;
    if (!c.set.empty()) {
      expected.emplace();
      for (const auto& [slot, level] : c.set) (*expected)[slot] = level;
    }
    EXPECT_EQ(decode_tech(c.type, c.levels), expected) << c.type << " " << c.levels.size();
  }
}

// The items of a stockpile, read on their own.
std::vector<StockpileItem> items_in(const StructValue& info) {
  // A fresh SharedTexts on each call, so these items share codes with no other read.
  SharedTexts codes;
  return read_items(info, codes);
}

TEST(ReadItems, SixListsInTableOrderEachSortedStablyByQuantity) {
  // Stored in the reverse of the reading order, to show the order comes from the list names.
  const StructValue info = nested_value(properties({
      {"StructureCrates", list_array({item("sc", qty(1))})},
      {"Structures", list_array({item("s", qty(2))})},
      {"VehicleCrates", list_array({item("vc", qty(3))})},
      {"Vehicles", list_array({item("v", qty(4))})},
      {"ItemCrates", list_array({item("c1", qty(-1)), item("c2", qty(100))})},
      {"Items", list_array({item("a", qty(5)), item("b", qty(9)), item("c", qty(5)),
                            item("d", qty(-3)), item("e", qty(5))})},
      {"Other", list_array({item("x", qty(50))})},
  }));
  // Lists come in the order Items, ItemCrates, Vehicles, VehicleCrates, Structures,
  // StructureCrates, and the crate lists set crated. Each list is sorted from the largest
  // quantity, ties keep their stored order (a, c, e at 5), and negatives come last. Other is
  // ignored.
  const std::vector<StockpileItem> expected = {
      {"b", 9, false},  {"a", 5, false},   {"c", 5, false},  {"e", 5, false},
      {"d", -3, false}, {"c2", 100, true}, {"c1", -1, true}, {"v", 4, false},
      {"vc", 3, true},  {"s", 2, false},   {"sc", 1, true},
  };
  EXPECT_EQ(items_in(info), expected);
}

TEST(ReadItems, OnlyTheFirstArrayOfAListsNameCounts) {
  // The string is passed over, but the Int array is the first array named Items and holds no
  // nested lists, so the later list at index 2 is not read.
  const StructValue info = nested_value(properties({
      {"Items", str("not an array")},
      {"Items", int_array({1}), 1},
      {"Items", list_array({item("late", qty(1))}), 2},
      {"Vehicles", list_array({item("tank", qty(2))})},
  }));
  EXPECT_EQ(items_in(info), (std::vector<StockpileItem>{{"tank", 2, false}}));
}

TEST(ReadItems, ElementsThatAreNotNestedListsAreDropped) {
  const StructValue info = nested_value(properties({
      {"Items", struct_array({StructValue{Vector2D{1, 1}}, nested_value(item("a", qty(1))),
                              nested_value({})})},
  }));
  // The Vector2D is dropped, and an empty nested list still becomes an item with an empty code and
  // quantity 0.
  EXPECT_EQ(items_in(info), (std::vector<StockpileItem>{{"a", 1, false}, {"", 0, false}}));
}

TEST(ReadItems, ValueThatIsNotANestedListHasNoItems) {
  EXPECT_TRUE(items_in(StructValue{Vector2D{1, 1}}).empty());
}

// A code is stored once for all the items of the read that hold it, whatever its length.
TEST(ReadItems, ItemsOfOneReadShareTheirCodes) {
  const StructValue first = nested_value(properties({
      {"Items",
       list_array({item("AircraftPartLargeMechanicalWreckedW", qty(2)), item("a", qty(1))})},
  }));
  const StructValue second = nested_value(properties({
      {"ItemCrates",
       list_array({item("a", qty(3)), item("AircraftPartLargeMechanicalWreckedW", qty(4))})},
  }));
  SharedTexts codes;
  const std::vector<StockpileItem> one = read_items(first, codes);
  const std::vector<StockpileItem> other = read_items(second, codes);
  ASSERT_EQ(one.size(), 2u);
  ASSERT_EQ(other.size(), 2u);
  // Each list sorted by quantity, largest first.
  EXPECT_EQ(other[0].code, "AircraftPartLargeMechanicalWreckedW");
  // Equal data pointers show that both reads took their text from the one SharedTexts. one[0] and
  // other[0] hold the long code, since quantities 2 and 4 lead their lists, and one[1] and
  // other[1] hold "a".
  EXPECT_EQ(one[0].code.view().data(), other[0].code.view().data());
  EXPECT_EQ(one[1].code.view().data(), other[1].code.view().data());
}

// The items of a stockpile whose crate list holds one element with these fields.
std::vector<StockpileItem> items_of_one_crate(Properties fields) {
  return items_in(nested_value(properties({{"ItemCrates", list_array({fields})}})));
}

TEST(ReadItems, QuantityConversions) {
  struct Case {
    const char* label;
    Property quantity;
    std::int32_t expected;
  };
  // Integer kinds keep their low 32 bits as a signed value: 4294967295 becomes -1, 4294967296
  // becomes 0 and 0xFFFFFFFF00000007 becomes 7. A numeric Byte gives its value; labels, floats,
  // bools and strings are not read, leaving 0 and the empty code.
  const Case cases[] = {
      {"Int8", {prop::Int8{-5}}, -5},
      {"Int16", {prop::Int16{-300}}, -300},
      {"Int", {prop::Int{-70000}}, -70000},
      {"UInt8", {prop::UInt8{255}}, 255},
      {"UInt16", {prop::UInt16{65535}}, 65535},
      {"UInt32 all ones", {prop::UInt32{4294967295u}}, -1},
      {"Int64 low bits zero", {prop::Int64{4294967296}}, 0},
      {"Int64 negative", {prop::Int64{-2}}, -2},
      {"UInt64 low bits", {prop::UInt64{0xFFFFFFFF00000007u}}, 7},
      {"Byte number", {prop::Byte{std::uint8_t{200}}}, 200},
      {"Byte label", {prop::ByteLabel{"Lots"}}, 0},
      {"Float", {prop::Float{3.0f}}, 0},
      {"Double", {prop::Double{3.0}}, 0},
      {"Bool", {prop::Bool{true}}, 0},
      {"Str", str("5"), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(items_of_one_crate(properties({{"Quantity", c.quantity}})),
              (std::vector<StockpileItem>{{"", c.expected, true}}))
        << c.label;
  }
}

TEST(ReadItems, EntriesOfOtherKindsArePassedOverInAnItem) {
  // The Text CodeName is passed over in favour of the Enum. The Float and ByteLabel quantities are
  // passed over too, and the first integer kind, UInt16 12, wins over Int 13.
  EXPECT_EQ(items_of_one_crate(properties({
                {"CodeName", text()},
                {"CodeName", enum_value("Rifle"), 1},
                {"Quantity", {prop::Float{9.0f}}},
                {"Quantity", {prop::ByteLabel{"Nine"}}, 1},
                {"Quantity", {prop::UInt16{12}}, 2},
                {"Quantity", {prop::Int{13}}, 3},
            })),
            (std::vector<StockpileItem>{{"Rifle", 12, true}}));
}

TEST(FindString, FirstStrNameOrEnumEntryOfTheName) {
  // Text and Int entries are passed over. The first match is a Name holding "", which is returned
  // although a later string exists, and names compare case-sensitively.
  const Properties fields = properties({
      {"Other", str("no")},
      {"Key", text()},
      {"Key", {prop::Int{1}}, 1},
      {"Key", name(""), 2},
      {"Key", str("later"), 3},
  });
  EXPECT_EQ(find_string(fields, "Key"), "");
  EXPECT_EQ(find_string(fields, "key"), std::nullopt);
  EXPECT_EQ(find_string(fields, "Missing"), std::nullopt);
}

}  // namespace
}  // namespace stockrill
