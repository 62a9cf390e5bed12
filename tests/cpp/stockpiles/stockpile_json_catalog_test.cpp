/*
 * Checks that write_stockpiles, given a Catalog, adds a name, category and units to items whose
 * code the catalogue lists, and writes the plain document when there is no catalogue or it lists
 * nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stockpiles/catalog.hpp"
#include "stockpiles/stockpile_json.hpp"
#include "support/stockpile_record.hpp"

namespace stockrill {
namespace {

TEST(StockpileJsonCatalog, ItemsOfListedCodesGainNameCategoryAndUnits) {
  // Cloth has all three entries, while RifleAmmo has only a name, so its category and units are
  // left out of the output.
  const Catalog catalog({{"Cloth", {"Basic Materials", "Resources", 100}},
                         {"RifleAmmo", {"7.62mm", std::nullopt, std::nullopt}}});
  const std::vector<Stockpile> stockpiles = {
      record({.type = "Keep"}, {.items = {{"Cloth", 2, true},
                                          {"Cloth", 30, false},
                                          {"RifleAmmo", 4, true},
                                          {"Unknown", 1, true}}}),
  };
  // Units appear only on crated items and equal quantity times the listed figure: 2 crates of
  // Cloth at 100 give 200. Uncrated Cloth gets no units, and the unlisted code is written as is.
  EXPECT_EQ(write_stockpiles(stockpiles, JsonStyle::Compact, &catalog),
            R"([{"name":"","type":"Keep","faction":"Warden","is_reserve":false,"items":[)"
            R"({"code":"Cloth","quantity":2,"crated":true,"name":"Basic Materials",)"
            R"("category":"Resources","units":200},)"
            R"({"code":"Cloth","quantity":30,"crated":false,"name":"Basic Materials",)"
            R"("category":"Resources"},)"
            R"({"code":"RifleAmmo","quantity":4,"crated":true,"name":"7.62mm"},)"
            R"({"code":"Unknown","quantity":1,"crated":true}],"timestamp":null}])");
  // Without a catalogue, and with one that lists nothing, the document is the plain one.
  const std::string plain = write_stockpiles(stockpiles, JsonStyle::Pretty);
  // A default Catalog lists nothing, so it must write the same text as a null pointer.
  const Catalog empty;
  EXPECT_EQ(write_stockpiles(stockpiles, JsonStyle::Pretty, &empty), plain);
  EXPECT_EQ(write_stockpiles(stockpiles, JsonStyle::Pretty, nullptr), plain);
}

}  // namespace
}  // namespace stockrill
