/*
 * Tests the parser of target files and the stockpile selection of a target's scope. A target file
 * is a JSON object with a format of 1 and a list of targets. Each target names an item by code or
 * by catalog name, with a minimum, an optional maximum, a unit and a scope. The parser returns
 * either the targets or a message that starts with the line and column at fault, so whole messages
 * are compared. A given catalog resolves names, checks codes and supplies the crate sizes that the
 * unit "units" needs; without one, codes are checked only for their form.
 */
#include "stockpiles/targets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/stockpile_record.hpp"

namespace stockrill {
namespace {

// RifleAmmo has a crate size of 40. Bandages has none, so it cannot take the unit "units". SameA
// and SameB share one name, so naming either is ambiguous.
Catalog catalog() {
  return Catalog({{"RifleAmmo", {"7.62mm", "Light Ammunition", 40}},
                  {"Bandages", {"Bandages", "Medical", std::nullopt}},
                  {"SameA", {"Same", std::nullopt, std::nullopt}},
                  {"SameB", {"Same", std::nullopt, std::nullopt}}});
}

std::string file(const std::string& targets) {
  return R"({"format": 1, "targets": [)" + targets + "]}";
}

// Shows what the parser accepts and fills in: faction "w" is read as Warden, a name is resolved to
// its code, and a missing unit becomes crates. A missing max or scope becomes empty, and a min of
// 0 is allowed.
TEST(ParseTargets, ReadsEveryPartOfATarget) {
  const Catalog items = catalog();
  const auto targets =
      parse_targets(file(R"({"code": "RifleAmmo", "min": 100, "max": 300, "unit": "units",
                "scope": {"faction": "w", "hex": "DeadLandsHex", "type": "Seaport", "reserve": "Front"}},
               {"name": "Bandages", "min": 0, "unit": "items"},
               {"code": "RifleAmmo", "min": 5, "scope": {"faction": "Colonial"}})"),
                    &items);
  // Stops with the parser's message when parsing fails, since the check below dereferences the
  // result.
  ASSERT_TRUE(targets) << targets.error();
  EXPECT_EQ(targets->targets,
            (std::vector<Target>{
                {"RifleAmmo",
                 {Faction::Warden, "DeadLandsHex", "Seaport", "Front"},
                 TargetUnit::Units,
                 100,
                 300},
                {"Bandages", {}, TargetUnit::Items, 0, std::nullopt},
                {"RifleAmmo", {Faction::Colonial}, TargetUnit::Crates, 5, std::nullopt}}));
}

// Without a catalog, any code of letters, digits and '_' passes, even one that no catalog holds.
TEST(ParseTargets, WithoutACatalogCodesNeedOnlyTheirForm) {
  const auto targets = parse_targets(file(R"({"code": "NoSuchThing_2", "min": 1})"), nullptr);
  ASSERT_TRUE(targets) << targets.error();
  EXPECT_EQ(targets->targets.at(0).code, "NoSuchThing_2");
}

// Each case must fail with exactly its message. The column points at the member or value at fault:
// in the format-2 case, column 12 is the value 2.
TEST(ParseTargets, ErrorsNameTheLineAndColumn) {
  struct Case {
    std::string text;
    bool with_catalog;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"[]", false, "line 1 column 1: expected a JSON object with \"format\" and \"targets\""},
      {R"({"targets": []})", false, "line 1 column 1: missing \"format\""},
      {R"({"format": 2, "targets": []})", false,
       "line 1 column 12: unsupported \"format\" 2 (this version reads 1)"},
      {R"({"format": 1})", false, "line 1 column 1: missing \"targets\""},
      {R"({"format": 1, "targets": [], "extra": 0})", false,
       "line 1 column 39: unknown member \"extra\""},
      {file("{\"code\": \"RifleAmmo\"}"), false, "line 1 column 27: a target without \"min\""},
      {file("{\"min\": 1}"), false,
       "line 1 column 27: a target names its item by \"code\" or by \"name\", once"},
      {file("{\"code\": \"Rifle Ammo\", \"min\": 1}"), false,
       "line 1 column 36: \"Rifle Ammo\" is not an item code (letters, digits and '_')"},
      {file("{\"code\": \"RifelAmmo\", \"min\": 1}"), true,
       "line 1 column 36: the code \"RifelAmmo\" is not in the catalog"},
      {file("{\"name\": \"7.62\", \"min\": 1}"), true,
       "line 1 column 36: no item named \"7.62\" in the catalog"},
      {file("{\"name\": \"7.62mm\", \"min\": 1}"), false,
       "line 1 column 36: naming an item by \"name\" needs a catalog"},
      {file("{\"name\": \"Same\", \"min\": 1}"), true,
       "line 1 column 36: the name \"Same\" is given to several codes: SameA, SameB"},
      {file("{\"code\": \"Bandages\", \"min\": 1, \"unit\": \"units\"}"), true,
       "line 1 column 66: \"units\" need the crate size of \"Bandages\" (\"QuantityPerCrate\" in "
       "the "
       "catalog)"},
      {file("{\"code\": \"RifleAmmo\", \"min\": 1, \"unit\": \"units\"}"), false,
       "line 1 column 67: \"units\" need the crate size of \"RifleAmmo\" (\"QuantityPerCrate\" in "
       "the catalog)"},
      {file("{\"code\": \"A\", \"min\": 1, \"unit\": \"crate\"}"), false,
       "line 1 column 59: \"unit\" must be \"crates\", \"items\" or \"units\""},
      {file("{\"code\": \"A\", \"min\": -1}"), false,
       "line 1 column 48: \"min\" must be a whole number from 0 to 9007199254740992"},
      {file("{\"code\": \"A\", \"min\": 1.5}"), false,
       "line 1 column 48: \"min\" must be a whole number from 0 to 9007199254740992"},
      {file("{\"code\": \"A\", \"min\": 5, \"max\": 4}"), false,
       "line 1 column 58: \"max\" is below \"min\""},
      {file("{\"code\": \"A\", \"min\": 1, \"min\": 2}"), false,
       "line 1 column 58: \"min\" given twice in one entry"},
      {file("{\"code\": \"A\", \"min\": 1, \"mni\": 2}"), false,
       "line 1 column 58: unknown member \"mni\""},
      {file("{\"code\": \"A\", \"min\": 1, \"scope\": {\"reserve\": \"R\"}}"), false,
       "line 1 column 60: a scope with \"type\" or \"reserve\" needs \"hex\""},
      {file("{\"code\": \"A\", \"min\": 1, \"scope\": {\"faction\": \"Col\"}}"), false,
       "line 1 column 72: invalid faction 'col' (expected C/Colonial or W/Warden)"},
      {file("{\"code\": \"A\", \"min\": 1},\n {\"code\": \"A\", \"min\": 2}"), false,
       "line 2 column 2: a second target for \"A\" in the same scope"},
      {file("7"), false, "line 1 column 27: a target must be a JSON object"},
  };
  const Catalog items = catalog();
  for (const Case& c : cases) {
    // The catalog is passed only where the expected message depends on it, such as unknown codes
    // or names, ambiguous names and missing crate sizes.
    const auto targets = parse_targets(c.text, c.with_catalog ? &items : nullptr);
    ASSERT_FALSE(targets) << c.text;
    EXPECT_EQ(targets.error(), c.error) << c.text;
  }
}

// The loop runs from 0 through max_targets, so it builds one entry more than the limit. Every code
// (C0, C1, ...) differs, so the rejection comes from the count and not from duplicate targets.
TEST(ParseTargets, BoundsTheNumberOfTargets) {
  std::string many;
  for (std::size_t i = 0; i <= max_targets; ++i) {
    many +=
        (i == 0 ? "" : ",") + std::string(R"({"code":"C)") + std::to_string(i) + R"(","min":1})";
  }
  const auto targets = parse_targets(file(many), nullptr);
  ASSERT_FALSE(targets);
  // Only the message's end is compared, because its line and column prefix depends on where the
  // extra entry falls.
  EXPECT_TRUE(targets.error().ends_with("more than 10000 targets")) << targets.error();
}

// Each member a scope gives narrows the selection, and an empty scope selects every stockpile. The
// type matches whatever its case ("seaport" picks the Seaport). A type without a reserve name
// leaves reserves out, while a reserve name picks only that reserve. A type that differs excludes
// even the named reserve.
TEST(TargetScope, SelectsByFactionHexTypeAndReserve) {
  const Stockpile public_port = record({.type = "Seaport", .hex = "H"});
  const Stockpile reserve =
      record({.type = "Seaport", .hex = "H"}, {.name = "Front", .is_reserve = true});
  const Stockpile elsewhere = record({.type = "Seaport", .faction = Faction::Colonial, .hex = "J"});
  const std::vector<Stockpile> all = {public_port, reserve, elsewhere};
  struct Case {
    TargetScope scope;
    std::vector<bool> contains;
  };
  const std::vector<Case> cases = {
      {{}, {true, true, true}},
      {{.faction = Faction::Colonial}, {false, false, true}},
      {{.hex = "H"}, {true, true, false}},
      {{.hex = "H", .type = "seaport"}, {true, false, false}},
      {{.hex = "H", .reserve = "Front"}, {false, true, false}},
      {{.hex = "H", .type = "Seaport", .reserve = "Front"}, {false, true, false}},
      {{.hex = "H", .type = "Depot", .reserve = "Front"}, {false, false, false}},
  };
  for (const Case& c : cases) {
    std::vector<bool> contains;
    contains.reserve(all.size());
    for (const Stockpile& stockpile : all) contains.push_back(c.scope.contains(stockpile));
    EXPECT_EQ(contains, c.contains);
  }
}

}  // namespace
}  // namespace stockrill
