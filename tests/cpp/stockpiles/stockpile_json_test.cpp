/*
 * Pins the exact JSON text that write_stockpile and write_stockpiles produce in Compact and Pretty
 * style: member order, which optional members are left out, null time stamps, string escaping and
 * indentation. The fixtures build a Warden keep stamped at a fixed second and a Colonial seaport
 * with a public stockpile holding every optional member beside a reserve without a time stamp.
 */
#include "stockpiles/stockpile_json.hpp"
#include "support/stockpile_record.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace stockrill {
namespace {

// The second member is 0, so only whole seconds since the epoch are stamped.
Timestamp at(std::int64_t seconds) {
  return Timestamp{std::chrono::sys_seconds(std::chrono::seconds(seconds)), 0};
}

constexpr std::int64_t march_5_2024 = 1709658249;  // 2024-03-05T17:04:09Z

MapItem keep() {
  return {.type = "Keep", .faction = Faction::Warden, .timestamp = at(march_5_2024)};
}

// The stamp is cleared and the matching error is set, so the output shows "timestamp":null
// followed by an errors array.
Stockpile keep_public_without_timestamp() {
  MapItem map_item = keep();
  map_item.timestamp.reset();
  map_item.errors = {"missing or invalid LastUpdated timestamp"};
  return record(std::move(map_item));
}

// A public stockpile with every optional member, then a reserve of the same map item whose
// time stamp was unusable.
std::vector<Stockpile> seaport() {
  // Only two slots are set, so only those two appear in the output. The values 0 and 255 check
  // both ends of a byte's range.
  Tech tech;
  tech[TechSlot::ProvisionalGarrison] = 0;
  tech[TechSlot::Fortifications] = 255;
  Stockpile public_stockpile = record({.type = "Seaport",
                                       .faction = Faction::Colonial,
                                       .hex = "TerminusHex",
                                       .coords = Coords{0.5, 1.0},
                                       .tech = tech,
                                       .timestamp = at(march_5_2024)},
                                      {.items = {{"Ammo9mm", 12, true}, {"Bayonet", -1, false}}});
  // The name holds UTF-8 bytes, a quote and a newline. The expected text keeps the UTF-8 as
  // written and escapes only the quote and the newline.
  Stockpile reserve =
      record({.type = "Seaport",
              .faction = Faction::Colonial,
              .hex = "TerminusHex",
              .coords = Coords{0.5, 1.0},
              .errors = std::vector<std::string>{"missing or invalid LastUpdated timestamp"}},
             {.name = "D\xc3\xa9p\xc3\xb4t \"1\"\n", .is_reserve = true});
  return {public_stockpile, reserve};
}

// Writes at depth 0 into an empty string, so the result is the bare object.
std::string compact(const Stockpile& stockpile) {
  std::string out;
  write_stockpile(stockpile, JsonStyle::Compact, 0, out);
  return out;
}

// With no hex, coords, tech or errors, those keys are left out entirely, while timestamp is always
// written.
TEST(StockpileJson, PublicStockpileWithoutOptionalMembers) {
  EXPECT_EQ(compact(record(keep())),
            R"({"name":"","type":"Keep","faction":"Warden","is_reserve":false,"items":[],)"
            R"("timestamp":"2024-03-05T17:04:09Z"})");
}

TEST(StockpileJson, MissingTimestampIsNullAndErrorsComeLast) {
  EXPECT_EQ(compact(keep_public_without_timestamp()),
            R"({"name":"","type":"Keep","faction":"Warden","is_reserve":false,"items":[],)"
            R"("timestamp":null,"errors":["missing or invalid LastUpdated timestamp"]})");
}

// Each slot holds its own index, so the values show that keys follow slot order, from 0 through
// 15.
TEST(StockpileJson, TechMembersFollowSlotOrder) {
  MapItem map_item = keep();
  map_item.tech = Tech{};
  for (std::size_t slot = 0; slot < tech_slot_count; ++slot) {
    map_item.tech->slots[slot] = static_cast<std::uint8_t>(slot);
  }
  EXPECT_EQ(compact(record(map_item)),
            R"({"name":"","type":"Keep","faction":"Warden","is_reserve":false,"items":[],)"
            R"("tech":{"ProvisionalGarrison":0,"SmallGarrison":1,"LargeGarrison":2,)"
            R"("T1Garrison":3,"T2Garrison":4,"T3Garrison":5,"ArtilleryGarrison":6,)"
            R"("T1SupportBunkers":7,"T3SupportBunkers":8,"Deployment":9,"AdvancedBunkers":10,)"
            R"("RadioStation":11,"ArtilleryShelter":12,"Industry":13,"OccupiedTown":14,)"
            R"("Fortifications":15},"timestamp":"2024-03-05T17:04:09Z"})");

  // An empty Tech still writes "tech":{}; only an absent Tech leaves the key out.
  map_item.tech = Tech{};
  EXPECT_EQ(compact(record(map_item)),
            R"({"name":"","type":"Keep","faction":"Warden","is_reserve":false,"items":[],)"
            R"("tech":{},"timestamp":"2024-03-05T17:04:09Z"})");
}

// An empty list is "[]" in both styles, with no newline in Pretty.
TEST(StockpileJson, EmptyListInBothStyles) {
  EXPECT_EQ(write_stockpiles({}, JsonStyle::Compact), "[]");
  EXPECT_EQ(write_stockpiles({}, JsonStyle::Pretty), "[]");
}

// The negative quantity is written as given, and the whole coordinate 1.0 keeps its ".0".
TEST(StockpileJson, CompactDocument) {
  EXPECT_EQ(write_stockpiles(seaport(), JsonStyle::Compact),
            R"([{"name":"","type":"Seaport","faction":"Colonial","hex":"TerminusHex",)"
            R"("coords":{"x":0.5,"y":1.0},"is_reserve":false,"items":[)"
            R"({"code":"Ammo9mm","quantity":12,"crated":true},)"
            R"({"code":"Bayonet","quantity":-1,"crated":false}],)"
            R"("tech":{"ProvisionalGarrison":0,"Fortifications":255},)"
            R"("timestamp":"2024-03-05T17:04:09Z"},)"
            R"({"name":"Dépôt \"1\"\n","type":"Seaport","faction":"Colonial","hex":"TerminusHex",)"
            R"("coords":{"x":0.5,"y":1.0},"is_reserve":true,"items":[],"timestamp":null,)"
            R"("errors":["missing or invalid LastUpdated timestamp"]}])");
}

// Pretty indents two spaces per level, keeps empty arrays as "[]", and ends with the closing
// bracket and no trailing newline.
TEST(StockpileJson, PrettyDocument) {
  EXPECT_EQ(write_stockpiles(seaport(), JsonStyle::Pretty), R"([
  {
    "name": "",
    "type": "Seaport",
    "faction": "Colonial",
    "hex": "TerminusHex",
    "coords": {
      "x": 0.5,
      "y": 1.0
    },
    "is_reserve": false,
    "items": [
      {
        "code": "Ammo9mm",
        "quantity": 12,
        "crated": true
      },
      {
        "code": "Bayonet",
        "quantity": -1,
        "crated": false
      }
    ],
    "tech": {
      "ProvisionalGarrison": 0,
      "Fortifications": 255
    },
    "timestamp": "2024-03-05T17:04:09Z"
  },
  {
    "name": "Dépôt \"1\"\n",
    "type": "Seaport",
    "faction": "Colonial",
    "hex": "TerminusHex",
    "coords": {
      "x": 0.5,
      "y": 1.0
    },
    "is_reserve": true,
    "items": [],
    "timestamp": null,
    "errors": [
      "missing or invalid LastUpdated timestamp"
    ]
  }
])");
}

// write_stockpile appends to `out`. At depth 1 the inner lines get one extra level of indent and
// the closing brace gets two spaces, but the opening brace gets none, since the caller has already
// written the indent.
TEST(StockpileJson, WriteStockpileAppendsAtTheGivenDepth) {
  std::string out = "[\n  ";
  write_stockpile(record(keep()), JsonStyle::Pretty, 1, out);
  EXPECT_EQ(out, R"([
  {
    "name": "",
    "type": "Keep",
    "faction": "Warden",
    "is_reserve": false,
    "items": [],
    "timestamp": "2024-03-05T17:04:09Z"
  })");
}

}  // namespace
}  // namespace stockrill
