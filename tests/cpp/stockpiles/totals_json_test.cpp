/*
 * Checks the JSON written for totals. Ungrouped totals are a flat array of per-code objects;
 * grouped totals are an array of objects holding the group key and an items array. A catalog adds
 * name, category and units only where its entry has them. The fixture has a stockpile without a
 * hex and one without items, so a null hex and an empty items array appear.
 */
#include "stockpiles/totals_json.hpp"
#include "support/stockpile_record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stockrill {
namespace {

std::vector<Stockpile> stockpiles() {
  return {
      record({.type = "Seaport", .hex = "TerminusHex"},
             {.items = {{"Cloth", 3, true}, {"Bmat", 7, false}}}),
      record({.type = "Keep"}, {.items = {{"Cloth", 10, false}}}),
      record({.type = "Seaport", .hex = "AcrithiaHex"}),
  };
}

// Cloth sums 3 crated in one stockpile and 10 loose in another, across 2 stockpiles. Codes are
// sorted, so Bmat comes first. Totals of no stockpiles are "[]" even in the pretty style.
TEST(TotalsJson, Ungrouped) {
  EXPECT_EQ(write_totals(compute_totals(stockpiles(), std::nullopt), JsonStyle::Compact, nullptr),
            R"([{"code":"Bmat","loose":7,"crated":0,"stockpiles":1},)"
            R"({"code":"Cloth","loose":10,"crated":3,"stockpiles":2}])");
  EXPECT_EQ(write_totals(compute_totals({}, std::nullopt), JsonStyle::Pretty, nullptr), "[]");
}

TEST(TotalsJson, GroupedByHexWithNullForNoHex) {
  EXPECT_EQ(
      write_totals(compute_totals(stockpiles(), TotalsGrouping::Hex), JsonStyle::Pretty, nullptr),
      R"([
  {
    "hex": null,
    "items": [
      {
        "code": "Cloth",
        "loose": 10,
        "crated": 0,
        "stockpiles": 1
      }
    ]
  },
  {
    "hex": "AcrithiaHex",
    "items": []
  },
  {
    "hex": "TerminusHex",
    "items": [
      {
        "code": "Bmat",
        "loose": 7,
        "crated": 0,
        "stockpiles": 1
      },
      {
        "code": "Cloth",
        "loose": 0,
        "crated": 3,
        "stockpiles": 1
      }
    ]
  }
])");
}

// Units count loose items plus opened crates: Keep's Cloth gives 10 + 0 × 100 = 10, and
// TerminusHex's gives 0 + 3 × 100 = 300. Bmat's entry has only a name, so only "name" is added for
// it.
TEST(TotalsJson, GroupedByStockpileWithCatalogMembers) {
  const Catalog catalog({{"Cloth", {"Basic Materials", "Resources", 100}},
                         {"Bmat", {"Not a crate", std::nullopt, std::nullopt}}});
  EXPECT_EQ(write_totals(compute_totals(stockpiles(), TotalsGrouping::Stockpile),
                         JsonStyle::Compact, &catalog),
            R"([{"stockpile":"Keep::0,0:","items":[{"code":"Cloth","loose":10,"crated":0,)"
            R"("stockpiles":1,"name":"Basic Materials","category":"Resources","units":10}]},)"
            R"({"stockpile":"Seaport:AcrithiaHex:0,0:","items":[]},)"
            R"({"stockpile":"Seaport:TerminusHex:0,0:","items":[{"code":"Bmat","loose":7,)"
            R"("crated":0,"stockpiles":1,"name":"Not a crate"},{"code":"Cloth","loose":0,)"
            R"("crated":3,"stockpiles":1,"name":"Basic Materials","category":"Resources",)"
            R"("units":300}]}])");
}

}  // namespace
}  // namespace stockrill
