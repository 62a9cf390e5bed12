/*
 * Tests the needs report. `compute_needs` turns stockpile records and targets into one Need per
 * target, with a status, figures, staleness and the places that count toward it. Both writers, the
 * JSON one and the CSV/TSV table, are checked as well. Every figure is worked out by hand from
 * four fixed records and one fixed "now". `summary` flattens a Need into one line, so a whole
 * result compares as a single string.
 */
#include "stockpiles/needs.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "stockpiles/needs_json.hpp"
#include "stockpiles/table_output.hpp"
#include "support/stockpile_record.hpp"

namespace stockrill {
namespace {

using std::chrono::hours;
using std::chrono::seconds;

// Whole Unix seconds become a Timestamp at that instant.
Timestamp at(std::int64_t unix_seconds) {
  return Timestamp{std::chrono::sys_seconds{seconds{unix_seconds}}};
}

// "Now" is 1,000,000 s; with 48 hours (172,800 s) anything seen before 827,200 s is stale.
const Timestamp now = at(1000000);

// The public seaport and the reserve "Front" share one MapItem at hex H, seen 10,000 s before now.
// The depot, seen at 827,199, falls one second before the 48-hour cutoff. The Keep has no time
// stamp at all. The JSON below shows the seaport's unset faction written as Warden. In each item
// the flag is crated, since 30 true and 50 false appear below as 30 crated and 50 loose.
std::vector<Stockpile> records() {
  const auto port = std::make_shared<const MapItem>(
      MapItem{.type = "Seaport", .hex = "H", .timestamp = at(990000)});
  return {
      {.map_item = port,
       .items = {{"RifleAmmo", 30, true}, {"RifleAmmo", 50, false}, {"Cloth", 10, true}}},
      {.map_item = port, .name = "Front", .is_reserve = true, .items = {{"RifleAmmo", 20, true}}},
      record({.type = "Depot", .faction = Faction::Colonial, .hex = "J", .timestamp = at(827199)},
             {.items = {{"RifleAmmo", 40, true}, {"Cloth", 500, false}}}),
      record({.type = "Keep", .hex = "K"}, {.items = {{"Bandages", 7, false}}}),
  };
}

// Each code maps to a display name, a category and a crate size. Bandages has no crate size, so
// its units cannot be worked out.
Catalog catalog() {
  return Catalog({{"RifleAmmo", {"7.62mm", "Light Ammunition", 40}},
                  {"Cloth", {"Basic Materials", "Resources", 100}},
                  {"Bandages", {"Bandages", "Medical", std::nullopt}}});
}

// The scope defaults to one that limits nothing, so every stockpile can count.
Target target(std::string code, TargetUnit unit, std::int64_t min, std::optional<std::int64_t> max,
              TargetScope scope = {}) {
  return {std::move(code), std::move(scope), unit, min, max};
}

// One line per need: what it counts, its figures, and its places as "name:held" ("*" if stale).
std::string summary(const Need& need) {
  // The status name comes from `need_status_names`, indexed by the enum's value. Units print as
  // "-" when they are unknown.
  std::string line =
      need.target.code + " " +
      std::string(need_status_names[static_cast<std::size_t>(need.status)]) + " short " +
      std::to_string(need.shortfall) + " surplus " + std::to_string(need.surplus) + " held " +
      std::to_string(need.counted) + " stale " + std::to_string(need.stale) + " loose " +
      std::to_string(need.held.loose) + " crated " + std::to_string(need.held.crated) + " units " +
      (need.units ? std::to_string(*need.units) : "-") + " in";
  // A place is written as type/name, and a public stockpile has an empty name, hence "Seaport/".
  for (const NeedPlace& place : need.places) {
    line += " " + place.map_item->type + "/" + place.name + ":" + std::to_string(place.counted) +
            (place.stale ? "*" : "");
  }
  return line;
}

// Trace of the crates target with min 100: 30 + 20 + 40 = 90 crates are held, so it is short 10.
// 40 of those crates are the depot's and stale. Units are 50 loose + 90 × 40 = 3650. The three met
// needs keep their targets' order, and the target scoped to hex "Nowhere" is met with no places.
TEST(ComputeNeeds, HandComputedFiguresInOrder) {
  const Catalog items = catalog();
  const Targets targets{{
      target("RifleAmmo", TargetUnit::Crates, 100, std::nullopt),
      target("RifleAmmo", TargetUnit::Crates, 60, 80, {.hex = "H"}),
      target("RifleAmmo", TargetUnit::Units, 1000, 2000, {.faction = Faction::Warden}),
      target("Cloth", TargetUnit::Items, 100, 200, {.faction = Faction::Colonial}),
      target("Bandages", TargetUnit::Items, 5, std::nullopt),
      target("RifleAmmo", TargetUnit::Crates, 10, std::nullopt, {.hex = "H", .reserve = "Front"}),
      target("Cloth", TargetUnit::Crates, 0, std::nullopt, {.hex = "Nowhere"}),
  }};
  // With a 48-hour threshold, the depot and the Keep are stale but the seaport records are not.
  const Needs needs = compute_needs(records(), targets, &items, now, hours(48));
  std::string lines;
  for (const Need& need : needs.needs) lines += summary(need) + "\n";
  // 10 short of 60 (a sixth) before 10 short of 100 (a tenth); 300 over 200 (1.5) before 50 over
  // 2000. 50 loose and 50 crates of 40 make 2050 units, the public seaport's 50 + 30 x 40 = 1250
  // of them.
  EXPECT_EQ(
      lines,
      R"(RifleAmmo short short 10 surplus 0 held 50 stale 0 loose 50 crated 50 units 2050 in Seaport/:30 Seaport/Front:20
RifleAmmo short short 10 surplus 0 held 90 stale 40 loose 50 crated 90 units 3650 in Depot/:40* Seaport/:30 Seaport/Front:20
Cloth surplus short 0 surplus 300 held 500 stale 500 loose 500 crated 0 units 500 in Depot/:500*
RifleAmmo surplus short 0 surplus 50 held 2050 stale 0 loose 50 crated 50 units 2050 in Seaport/:1250 Seaport/Front:800
Bandages met short 0 surplus 0 held 7 stale 7 loose 7 crated 0 units - in Keep/:7*
RifleAmmo met short 0 surplus 0 held 20 stale 0 loose 0 crated 20 units 800 in Seaport/Front:20
Cloth met short 0 surplus 0 held 0 stale 0 loose 0 crated 0 units 0 in
)");
  // Two needs are short, so this is true.
  EXPECT_TRUE(any_short(needs));
}

// Only the depot holds stale RifleAmmo here, since the Keep holds none.
TEST(ComputeNeeds, StaleMeansOlderThanTheThresholdOrWithoutATimeStamp) {
  const Targets targets{{target("RifleAmmo", TargetUnit::Crates, 0, std::nullopt)}};
  const std::vector<Stockpile> stockpiles = records();
  // The depot was seen 172,801 s before now.
  EXPECT_EQ(compute_needs(stockpiles, targets, nullptr, now, seconds(172800)).needs[0].stale, 40);
  // An age exactly equal to the threshold is not stale. Only an age strictly older is.
  EXPECT_EQ(compute_needs(stockpiles, targets, nullptr, now, seconds(172801)).needs[0].stale, 0);
  // With a zero threshold the seaport records are stale too, so all 90 crates count.
  EXPECT_EQ(compute_needs(stockpiles, targets, nullptr, now, seconds(0)).needs[0].stale, 90);
  // A min of 0 can never be short.
  EXPECT_FALSE(any_short(compute_needs(stockpiles, targets, nullptr, now, hours(48))));
}

// A merged record keeps its source; a target held nowhere has no places.
Needs small_needs(const Catalog& items) {
  std::vector<Stockpile> stockpiles = records();
  // The source holds a comma and quotes, so both writers have to escape it.
  stockpiles[1].source = std::make_shared<const std::string>("b,\"1\".sav");
  const Targets targets{{
      target("RifleAmmo", TargetUnit::Crates, 10, 30, {.hex = "H", .reserve = "Front"}),
      target("Bandages", TargetUnit::Items, 9, std::nullopt, {.faction = Faction::Colonial}),
  }};
  return compute_needs(stockpiles, targets, &items, now, hours(48));
}

// Needs are written short first, Bandages before RifleAmmo. "now" appears as a UTC time, and the
// threshold appears in hours with a fraction. The "max" key is left out when there is none, and so
// is "units" when the crate size is unknown. A need held nowhere gets an empty "stockpiles" list.
TEST(WriteNeeds, TheDocument) {
  const Catalog items = catalog();
  // The compact style writes no spaces, while the pretty one below indents by two spaces.
  EXPECT_EQ(
      write_needs(small_needs(items), JsonStyle::Compact, &items),
      R"({"format":1,"now":"1970-01-12T13:46:40Z","stale_after_hours":48.0,"targets":[)"
      R"({"code":"Bandages","name":"Bandages","category":"Medical","scope":{"faction":"Colonial"},)"
      R"("unit":"items","min":9,"status":"short","shortfall":9,"surplus":0,"held":0,"stale":0,)"
      R"("loose":0,"crated":0,"stockpiles":[]},)"
      R"({"code":"RifleAmmo","name":"7.62mm","category":"Light Ammunition",)"
      R"("scope":{"hex":"H","reserve":"Front"},"unit":"crates","min":10,"max":30,"status":"met",)"
      R"("shortfall":0,"surplus":0,"held":20,"stale":0,"loose":0,"crated":20,"units":800,)"
      R"("stockpiles":[{"name":"Front","type":"Seaport","faction":"Warden","hex":"H",)"
      R"("is_reserve":true,"timestamp":"1970-01-12T11:00:00Z","stale":false,"held":20,"loose":0,)"
      R"("crated":20,"units":800,"source":"b,\"1\".sav"}]}]})");
  // Without a catalogue: no names, and no units where no crate size is known.
  EXPECT_EQ(
      write_needs(Needs{.now = now, .stale_after = seconds(5400)}, JsonStyle::Pretty, nullptr),
      "{\n  \"format\": 1,\n  \"now\": \"1970-01-12T13:46:40Z\",\n"
      "  \"stale_after_hours\": 1.5,\n  \"targets\": []\n}");
}

// A target with no places still gets one row, its stockpile columns left empty.
TEST(WriteNeedsTable, OneRowPerTargetAndStockpile) {
  const Catalog items = catalog();
  const Needs needs = small_needs(items);
  // CSV ends rows with CRLF. It quotes the field with a comma and doubles its inner quotes.
  EXPECT_EQ(
      write_needs_table(needs, TableFormat::Csv, &items),
      "code,name,category,unit,min,max,scope_faction,scope_hex,scope_type,scope_reserve,status,"
      "shortfall,surplus,held,stale,loose,crated,units,stockpile_name,stockpile_type,"
      "stockpile_faction,stockpile_hex,is_reserve,timestamp,stockpile_stale,stockpile_held,"
      "stockpile_loose,stockpile_crated,stockpile_units,source\r\n"
      "Bandages,Bandages,Medical,items,9,,Colonial,,,,short,9,0,0,0,0,0,,,,,,,,,,,,,\r\n"
      "RifleAmmo,7.62mm,Light "
      "Ammunition,crates,10,30,,H,,Front,met,0,0,20,0,0,20,800,Front,Seaport,"
      "Warden,H,true,1970-01-12T11:00:00Z,false,20,0,20,800,\"b,\"\"1\"\".sav\"\r\n");
  // Without a catalogue the name, category and units columns are dropped from the header and from
  // every row. TSV ends rows with LF and writes the source unquoted.
  EXPECT_EQ(write_needs_table(needs, TableFormat::Tsv, nullptr),
            "code\tunit\tmin\tmax\tscope_faction\tscope_hex\tscope_type\tscope_reserve\tstatus\t"
            "shortfall\tsurplus\theld\tstale\tloose\tcrated\tstockpile_name\tstockpile_type\t"
            "stockpile_faction\tstockpile_hex\tis_reserve\ttimestamp\tstockpile_stale\t"
            "stockpile_held\tstockpile_loose\tstockpile_crated\tsource\n"
            "Bandages\titems\t9\t\tColonial\t\t\t\tshort\t9\t0\t0\t0\t0\t0\t\t\t\t\t\t\t\t\t\t\t\n"
            "RifleAmmo\tcrates\t10\t30\t\tH\t\tFront\tmet\t0\t0\t20\t0\t0\t20\tFront\tSeaport\t"
            "Warden\tH\ttrue\t1970-01-12T11:00:00Z\tfalse\t20\t0\t20\tb,\"1\".sav\n");
}

}  // namespace
}  // namespace stockrill
