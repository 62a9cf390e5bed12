/*
 * Checks the CSV and TSV tables written from stockpiles and from their totals. The stockpile table
 * gives one row per item, plus one row for a stockpile without items. Catalog columns follow the
 * fixed ones, and a source column is added when records carry one. Grouped totals put the group
 * key first. The shared fixture pairs a fully filled public stockpile with an item-less reserve,
 * so both empty cells and quoting are exercised. CSV rows end in CRLF and quote text holding
 * commas or quotes, doubling the inner quotes; TSV rows end in LF.
 */
#include "stockpiles/table_output.hpp"
#include "support/stockpile_record.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace stockrill {
namespace {

// Cloth has a crate size of 100, so its units cell can be filled. RifleAmmo's name holds a comma
// and quotes but it has no category or crate size, so those cells stay blank. The fixture's code
// Unknown is absent, so all its catalog cells come out empty.
Catalog catalog() {
  return Catalog({{"Cloth", {"Basic Materials", "Resources", 100}},
                  {"RifleAmmo", {"7.62mm, \"light\"", std::nullopt, std::nullopt}}});
}

// A public stockpile with items and every stockpile member, and a reserve without items,
// coordinates, hex or time stamp.
std::vector<Stockpile> stockpiles() {
  // The reserve carries an error list, yet no table column shows it; its missing time stamp
  // becomes an empty cell.
  return {
      record(
          {.type = "Seaport",
           .faction = Faction::Colonial,
           .hex = "TerminusHex",
           .coords = Coords{0.5, 1.0},
           .timestamp = Timestamp{std::chrono::sys_seconds(std::chrono::seconds(1709658249)), 0}},
          {.items = {{"Cloth", 3, true}, {"RifleAmmo", 40, false}, {"Unknown", 1, true}}}),
      record({.type = "Seaport",
              .faction = Faction::Warden,
              .errors = std::vector<std::string>{"missing or invalid LastUpdated timestamp"}},
             {.name = "Front, \"north\"", .is_reserve = true}),
  };
}

// Without a catalog only the eleven fixed columns appear. The public stockpile's name is empty, so
// its rows begin with a comma. The item-less reserve still gets one row, with empty hex, x, y,
// timestamp, code, quantity and crated cells. Its name is quoted with inner quotes doubled. Whole
// coordinates keep one decimal, as 1.0 shows.
TEST(TableOutput, StockpileRowsOnePerItemAndOneForAnEmptyStockpile) {
  EXPECT_EQ(write_stockpile_table(stockpiles(), TableFormat::Csv, nullptr),
            "name,type,faction,hex,x,y,is_reserve,timestamp,code,quantity,crated\r\n"
            ",Seaport,Colonial,TerminusHex,0.5,1.0,false,2024-03-05T17:04:09Z,Cloth,3,true\r\n"
            ",Seaport,Colonial,TerminusHex,0.5,1.0,false,2024-03-05T17:04:09Z,RifleAmmo,40,"
            "false\r\n"
            ",Seaport,Colonial,TerminusHex,0.5,1.0,false,2024-03-05T17:04:09Z,Unknown,1,true\r\n"
            "\"Front, \"\"north\"\"\",Seaport,Warden,,,,true,,,,\r\n");
}

// The catalog adds item_name, category and units. Cloth's units are its 3 crates times the crate
// size of 100 = 300. Codes without a crate size or catalog entry leave units blank, as does the
// reserve row. In TSV the name with a comma and quotes is written as is.
TEST(TableOutput, StockpileRowsWithCatalogColumns) {
  const Catalog names = catalog();
  EXPECT_EQ(write_stockpile_table(stockpiles(), TableFormat::Tsv, &names),
            "name\ttype\tfaction\thex\tx\ty\tis_reserve\ttimestamp\tcode\tquantity\tcrated\t"
            "item_name\tcategory\tunits\n"
            "\tSeaport\tColonial\tTerminusHex\t0.5\t1.0\tfalse\t2024-03-05T17:04:09Z\tCloth\t3\t"
            "true\tBasic Materials\tResources\t300\n"
            "\tSeaport\tColonial\tTerminusHex\t0.5\t1.0\tfalse\t2024-03-05T17:04:09Z\tRifleAmmo\t"
            "40\tfalse\t7.62mm, \"light\"\t\t\n"
            "\tSeaport\tColonial\tTerminusHex\t0.5\t1.0\tfalse\t2024-03-05T17:04:09Z\tUnknown\t1\t"
            "true\t\t\t\n"
            "Front, \"north\"\tSeaport\tWarden\t\t\t\ttrue\t\t\t\t\t\t\t\n");
}

// Each record gets a source path holding a backslash and a tab. The trailing source column must
// escape both in TSV: the backslash is doubled and the tab becomes a backslash followed by t.
TEST(TableOutput, MergedRecordsEndWithTheirSource) {
  std::vector<Stockpile> merged = stockpiles();
  // Keeping only the first item leaves one row for the public stockpile.
  merged[0].items.resize(1);
  for (Stockpile& stockpile : merged) {
    stockpile.source = std::make_shared<const std::string>("saves\\a\tb.sav");
  }
  EXPECT_EQ(write_stockpile_table(merged, TableFormat::Tsv, nullptr),
            "name\ttype\tfaction\thex\tx\ty\tis_reserve\ttimestamp\tcode\tquantity\tcrated\t"
            "source\n"
            "\tSeaport\tColonial\tTerminusHex\t0.5\t1.0\tfalse\t2024-03-05T17:04:09Z\tCloth\t3\t"
            "true\tsaves\\\\a\\tb.sav\n"
            "Front, \"north\"\tSeaport\tWarden\t\t\t\ttrue\t\t\t\t\tsaves\\\\a\\tb.sav\n");
}

// With no stockpiles each table is its header alone; the ungrouped totals header has four columns.
TEST(TableOutput, EmptySelectionIsTheHeaderAlone) {
  EXPECT_EQ(write_stockpile_table({}, TableFormat::Tsv, nullptr),
            "name\ttype\tfaction\thex\tx\ty\tis_reserve\ttimestamp\tcode\tquantity\tcrated\n");
  EXPECT_EQ(write_totals_table(compute_totals({}, std::nullopt), TableFormat::Csv, nullptr),
            "code,loose,crated,stockpiles\r\n");
}

// Each code is split into loose and crated counts plus the number of stockpiles holding it;
// Cloth's 3 crated items give 0 loose, 3 crated, 1 stockpile. The catalog columns are blank where
// the entry lacks a value or the code is absent, and CSV quotes the RifleAmmo name.
TEST(TableOutput, TotalsRows) {
  const Catalog names = catalog();
  const Totals totals = compute_totals(stockpiles(), std::nullopt);
  EXPECT_EQ(write_totals_table(totals, TableFormat::Csv, nullptr),
            "code,loose,crated,stockpiles\r\n"
            "Cloth,0,3,1\r\n"
            "RifleAmmo,40,0,1\r\n"
            "Unknown,0,1,1\r\n");
  EXPECT_EQ(write_totals_table(totals, TableFormat::Csv, &names),
            "code,loose,crated,stockpiles,name,category,units\r\n"
            "Cloth,0,3,1,Basic Materials,Resources,300\r\n"
            "RifleAmmo,40,0,1,\"7.62mm, \"\"light\"\"\",,\r\n"
            "Unknown,0,1,1,,,\r\n");
}

// Grouping by hex gives the hexless reserve a group with no items, written as a row of empty cells
// that sorts first. Stockpile keys join type, hex, coordinates and reserve name with colons.
// Missing coordinates appear as 0,0 and present ones with six decimals. Because ':' sorts before
// 'T', "Seaport::" comes before "Seaport:TerminusHex". The reserve's key is CSV-quoted for its
// comma and quotes.
TEST(TableOutput, GroupedTotalsRowsStartWithTheGroup) {
  const Catalog names = catalog();
  EXPECT_EQ(write_totals_table(compute_totals(stockpiles(), TotalsGrouping::Hex), TableFormat::Tsv,
                               &names),
            "hex\tcode\tloose\tcrated\tstockpiles\tname\tcategory\tunits\n"
            "\t\t\t\t\t\t\t\n"
            "TerminusHex\tCloth\t0\t3\t1\tBasic Materials\tResources\t300\n"
            "TerminusHex\tRifleAmmo\t40\t0\t1\t7.62mm, \"light\"\t\t\n"
            "TerminusHex\tUnknown\t0\t1\t1\t\t\t\n");
  EXPECT_EQ(write_totals_table(compute_totals(stockpiles(), TotalsGrouping::Stockpile),
                               TableFormat::Csv, nullptr),
            "stockpile,code,loose,crated,stockpiles\r\n"
            "\"Seaport::0,0:Front, \"\"north\"\"\",,,,\r\n"
            "\"Seaport:TerminusHex:0.500000,1.000000:\",Cloth,0,3,1\r\n"
            "\"Seaport:TerminusHex:0.500000,1.000000:\",RifleAmmo,40,0,1\r\n"
            "\"Seaport:TerminusHex:0.500000,1.000000:\",Unknown,0,1,1\r\n");
}

}  // namespace
}  // namespace stockrill
