/*
 * Tests compute_totals and total_units. compute_totals sums item quantities per code into loose
 * and crated counts, plus the number of stockpiles holding the code, optionally split into groups
 * by hex or by stockpile key. total_units turns a total into a count of single items using a
 * catalog's crate size. Groups and codes come out sorted. In the fixture, two reserve records
 * named Front on one map item share a key, and a negative quantity is kept as given.
 */
#include "stockpiles/totals.hpp"
#include "support/stockpile_record.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace stockrill {
namespace {

// Two stockpiles share a key (the same reserve name on one map item); one has no hex, one holds
// nothing.
std::vector<Stockpile> stockpiles() {
  return {
      record({.type = "Seaport", .hex = "TerminusHex"},
             {.items = {{"Cloth", 100, false}, {"RifleAmmo", 3, true}, {"Cloth", 5, true}}}),
      record({.type = "Seaport", .hex = "TerminusHex"},
             {.name = "Front",
              .is_reserve = true,
              .items = {{"RifleAmmo", 2, true}, {"RifleAmmo", 1, true}}}),
      record({.type = "Seaport", .hex = "TerminusHex"},
             {.name = "Front", .is_reserve = true, .items = {{"Cloth", -1, false}}}),
      record({.type = "Keep"}, {.items = {{"Bandages", 4, true}}}),
      record({.type = "Seaport", .hex = "AcrithiaHex"}),
  };
}

// Cloth: 100 + (-1) = 99 loose and 5 crated, held by 2 stockpiles. RifleAmmo: 3 + 2 + 1 = 6 crated
// over 2 stockpiles, because the reserve's two entries count as one stockpile.
TEST(Totals, SumsPerCodeSortedByCode) {
  const Totals totals = compute_totals(stockpiles(), std::nullopt);
  EXPECT_EQ(totals.by, std::nullopt);
  EXPECT_EQ(
      totals.groups,
      (std::vector<TotalsGroup>{
          {std::nullopt, {{"Bandages", 0, 4, 1}, {"Cloth", 99, 5, 2}, {"RifleAmmo", 0, 6, 2}}}}));
}

// Ungrouped totals of nothing still give one group, with no key and no items, while hex-grouped
// totals of nothing give no groups.
TEST(Totals, NoStockpilesGiveOneEmptyGroup) {
  EXPECT_EQ(compute_totals({}, std::nullopt).groups, (std::vector<TotalsGroup>{{}}));
  EXPECT_TRUE(compute_totals({}, TotalsGrouping::Hex).groups.empty());
}

// The Keep, which has no hex, forms the keyless group that sorts first. The empty AcrithiaHex
// stockpile still yields a group with no items.
TEST(Totals, GroupsByHexWithTheStockpilesWithoutHexFirst) {
  const Totals totals = compute_totals(stockpiles(), TotalsGrouping::Hex);
  EXPECT_EQ(totals.by, TotalsGrouping::Hex);
  EXPECT_EQ(totals.groups, (std::vector<TotalsGroup>{
                               {std::nullopt, {{"Bandages", 0, 4, 1}}},
                               {"AcrithiaHex", {}},
                               {"TerminusHex", {{"Cloth", 99, 5, 2}, {"RifleAmmo", 0, 6, 2}}},
                           }));
}

// Keys read type:hex:x,y:reserve name, with missing coordinates as 0,0. The two Front records
// share a key, so they land in one group with RifleAmmo 2 + 1 = 3 crated and Cloth -1 loose.
TEST(Totals, GroupsByStockpileKey) {
  const Totals totals = compute_totals(stockpiles(), TotalsGrouping::Stockpile);
  EXPECT_EQ(totals.groups,
            (std::vector<TotalsGroup>{
                {"Keep::0,0:", {{"Bandages", 0, 4, 1}}},
                {"Seaport:AcrithiaHex:0,0:", {}},
                {"Seaport:TerminusHex:0,0:", {{"Cloth", 100, 5, 1}, {"RifleAmmo", 0, 3, 1}}},
                {"Seaport:TerminusHex:0,0:Front", {{"Cloth", -1, 0, 1}, {"RifleAmmo", 0, 3, 1}}},
            }));
}

// Units are loose + crated × crate size: 99 + 5 × 100 = 599, and 10 + (-1) × 100 = -90. A missing
// crate size or catalog entry gives no value.
TEST(Totals, UnitsOpenTheCratesWhenTheCrateSizeIsKnown) {
  const CatalogEntry crate_of_100{"Basic Materials", std::nullopt, 100};
  const CatalogEntry no_crate_size{"7.62mm", std::nullopt, std::nullopt};
  EXPECT_EQ(total_units({"Cloth", 99, 5, 2}, &crate_of_100), 599);
  EXPECT_EQ(total_units({"Cloth", 10, -1, 2}, &crate_of_100), -90);
  EXPECT_EQ(total_units({"RifleAmmo", 0, 6, 2}, &no_crate_size), std::nullopt);
  EXPECT_EQ(total_units({"Unknown", 1, 1, 1}, nullptr), std::nullopt);
}

// Results beyond the int64 range give no value instead of wrapping. This covers max/2 crates of
// the largest int32 crate size, 1 + max, and -1 + min. Both 0 + max and -1 + max still fit.
TEST(Totals, UnitsBeyondTheIntegerRangeAreLeftOut) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const CatalogEntry largest_crate{"", std::nullopt, std::numeric_limits<std::int32_t>::max()};
  const CatalogEntry single{"", std::nullopt, 1};
  EXPECT_EQ(total_units({"A", 0, max / 2, 1}, &largest_crate), std::nullopt);
  EXPECT_EQ(total_units({"A", 0, min / 2, 1}, &largest_crate), std::nullopt);
  EXPECT_EQ(total_units({"A", 1, max, 1}, &single), std::nullopt);
  EXPECT_EQ(total_units({"A", -1, min, 1}, &single), std::nullopt);
  EXPECT_EQ(total_units({"A", 0, max, 1}, &single), max);
  EXPECT_EQ(total_units({"A", -1, max, 1}, &single), max - 1);
}

}  // namespace
}  // namespace stockrill
