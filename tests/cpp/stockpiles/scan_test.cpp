// The stockpiles of a save taken while it is scanned, and the totals tallied as it is scanned,
// are those that the whole tree gives, with the same findings and failures: on the saved samples,
// on every real save, and on the saves that show the rules of repeated keys, failing lists and
// errors after the lists.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "reader/byte_source.hpp"
#include "reader/scan_save.hpp"
#include "stockpiles/extract.hpp"
#include "stockpiles/filters.hpp"
#include "stockpiles/map_item_scan.hpp"
#include "stockpiles/parse.hpp"
#include "stockpiles/totals.hpp"
#include "support/pinned_saves.hpp"
#include "support/real_saves.hpp"

namespace stockrill {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::kEngine;
using test::list_array_property;
using test::seaport;

struct Outcome {
  std::expected<std::vector<Stockpile>, StockpileError> stockpiles;
  SaveFindings findings;
};

// The tree path: the whole save read, then its stockpiles taken from the root list.
Outcome by_tree(std::span<const std::uint8_t> bytes) {
  Outcome outcome;
  const std::expected<Save, StockpileError> save = read_save_bytes(bytes, &outcome.findings);
  outcome.stockpiles = save ? std::expected<std::vector<Stockpile>, StockpileError>(
                                  save_stockpiles(*save, &outcome.findings))
                            : std::unexpected(save.error());
  return outcome;
}

Outcome by_scan(std::span<const std::uint8_t> bytes) {
  Outcome outcome;
  outcome.stockpiles = parse_bytes(bytes, &outcome.findings);
  return outcome;
}

Outcome by_scanning_file(const fs::path& file) {
  Outcome outcome;
  outcome.stockpiles = parse_file(file, &outcome.findings);
  return outcome;
}

std::string text(const Outcome& outcome) {
  if (!outcome.stockpiles) return outcome.stockpiles.error().to_string();
  return std::to_string(outcome.stockpiles->size()) + " stockpiles" +
         (outcome.findings.holds_map_item_lists ? ", with lists" : "");
}

void expect_same(const Outcome& scanned, const Outcome& tree) {
  EXPECT_EQ(scanned.stockpiles, tree.stockpiles) << text(scanned) << " / " << text(tree);
  EXPECT_EQ(scanned.findings.lacks_save_magic, tree.findings.lacks_save_magic);
  EXPECT_EQ(scanned.findings.holds_map_item_lists, tree.findings.holds_map_item_lists);
}

// Every grouping, and filters that leave stockpiles out before they are tallied.
const TotalsQuery kTotalsQueries[] = {
    {},
    {.by = TotalsGrouping::Hex},
    {.by = TotalsGrouping::Stockpile},
    {.filters = {.reserves = true}, .with_items = true, .by = TotalsGrouping::Hex},
    {.filters = {.faction = Faction::Warden}, .by = TotalsGrouping::Stockpile},
};

std::string describe(const TotalsQuery& query) {
  return std::string(query.by ? totals_grouping_name(*query.by) : "no grouping") +
         (query.with_items ? ", with items" : "") + (query.filters.reserves ? ", reserves" : "") +
         (query.filters.faction ? ", one faction" : "");
}

// The totals of the tree's stockpiles, as the records are filtered and then totalled.
std::expected<Totals, StockpileError> totals_by_tree(std::span<const std::uint8_t> bytes,
                                                     const TotalsQuery& query) {
  const Outcome tree = by_tree(bytes);
  if (!tree.stockpiles) return std::unexpected(tree.stockpiles.error());
  return compute_totals(apply_filters(*tree.stockpiles, query.filters, query.with_items), query.by);
}

void expect_same_totals(const std::expected<Totals, StockpileError>& scanned,
                        const std::expected<Totals, StockpileError>& tree) {
  ASSERT_EQ(scanned.has_value(), tree.has_value());
  if (!scanned) {
    EXPECT_EQ(scanned.error(), tree.error());
    return;
  }
  EXPECT_EQ(scanned->by, tree->by);
  EXPECT_EQ(scanned->groups, tree->groups);
}

// Tallied as the save is scanned, from memory and from `file` when given, the totals of every
// query are those of the tree's records, with the same findings.
void expect_totals_match_tree(std::span<const std::uint8_t> bytes, const fs::path* file = nullptr) {
  const Outcome tree = by_tree(bytes);
  for (const TotalsQuery& query : kTotalsQueries) {
    SCOPED_TRACE(describe(query));
    const std::expected<Totals, StockpileError> expected = totals_by_tree(bytes, query);
    SaveFindings findings;
    expect_same_totals(total_bytes(bytes, query, &findings), expected);
    EXPECT_EQ(findings.holds_map_item_lists, tree.findings.holds_map_item_lists);
    EXPECT_EQ(findings.lacks_save_magic, tree.findings.lacks_save_magic);
    if (file != nullptr) expect_same_totals(total_file(*file, query), expected);
  }
}

// Scanned in memory and from the file, the save gives what its tree gives.
void expect_scan_matches_tree(const fs::path& file) {
  SCOPED_TRACE(file.filename().string());
  const std::vector<std::uint8_t> bytes = test::contents(file);
  const Outcome tree = by_tree(bytes);
  expect_same(by_scan(bytes), tree);
  expect_same(by_scanning_file(file), tree);
  expect_totals_match_tree(bytes, &file);
}

TEST(ScanMatchesTree, OnTheSavedSamples) {
  const fs::path examples = fs::path(STOCKRILL_SOURCE_DIR) / "examples";
  std::vector<fs::path> files = test::saves_in(examples / "regiment");
  files.push_back(examples / "sample.sav");
  for (const fs::path& file : files) expect_scan_matches_tree(file);
}

using RealSaves = test::RealSaves;

TEST_F(RealSaves, ScanMatchesTreeOnEveryRealSave) {
  std::vector<fs::path> files = test::saves_in(test::kRealSaves);
  for (const fs::path& file : test::saves_in(test::kRealSaves / "no-gvas-header")) {
    files.push_back(file);
  }
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) expect_scan_matches_tree(file);
}

Bytes colonial(const std::vector<Bytes>& map_items, std::uint32_t index = 0) {
  return list_array_property("PinnedMapToolTipsC", "MapItem", map_items, index);
}

Bytes warden(const std::vector<Bytes>& map_items) {
  return list_array_property("PinnedMapToolTipsW", "MapItem", map_items);
}

Bytes colonial_int(std::uint32_t index) {
  return test::older_property(kEngine, "PinnedMapToolTipsC", "IntProperty", {}, Bytes{}.i32(7),
                              index);
}

// A struct property nested `depth` levels deep.
Bytes nested_structs(int depth) {
  Bytes value = test::nested_list({});
  for (int level = 0; level < depth; ++level) {
    value = test::nested_list(test::struct_property("Inner", "Nest", value));
  }
  return test::struct_property("Deep", "Nest", value);
}

std::vector<std::string> hexes(const std::vector<Stockpile>& stockpiles) {
  std::vector<std::string> found;
  found.reserve(stockpiles.size());
  for (const Stockpile& stockpile : stockpiles) found.push_back(stockpile.map_item->hex.value());
  return found;
}

TEST(ScanMatchesTree, OnTheRulesOfTheRootList) {
  struct Case {
    const char* name;
    Bytes root;
    std::vector<std::string> hexes;
    bool holds_map_item_lists;
  };
  const Case cases[] = {
      {"Colonial before Warden, whatever the file order",
       Bytes{}.raw(warden({seaport("W")})).raw(colonial({seaport("C1"), seaport("C2")})),
       {"C1", "C2", "W"},
       true},
      {"a repeated key whose later value is no array drops the list",
       Bytes{}.raw(colonial({seaport("C")})).raw(colonial_int(0)).raw(warden({seaport("W")})),
       {"W"},
       true},
      {"a repeated key keeps its first position and takes its last value",
       Bytes{}
           .raw(colonial_int(0))
           .raw(colonial({seaport("later index")}, 1))
           .raw(colonial({seaport("last value")}, 0)),
       {"last value"},
       true},
      {"an empty list shadows a later one of another index",
       Bytes{}.raw(colonial({}, 0)).raw(colonial({seaport("shadowed")}, 1)),
       {},
       true},
      {"a list that fails part of the way is kept raw and gives nothing",
       Bytes{}
           .raw(list_array_property("PinnedMapToolTipsC", "MapItem", {seaport("C")}, 0, 2))
           .raw(warden({seaport("W")})),
       {"W"},
       true},
      {"no list of either name", Bytes{}.raw(colonial_int(0)), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = test::save(kEngine, c.root).data();
    const Outcome scanned = by_scan(bytes);
    expect_same(scanned, by_tree(bytes));
    expect_totals_match_tree(bytes);
    ASSERT_TRUE(scanned.stockpiles) << text(scanned);
    EXPECT_EQ(hexes(*scanned.stockpiles), c.hexes);
    EXPECT_EQ(scanned.findings.holds_map_item_lists, c.holds_map_item_lists);
  }
}

TEST(ScanMatchesTree, FailsAsTheTreeDoesAfterTheLists) {
  const Bytes lists = Bytes{}.raw(colonial({seaport("C")})).raw(warden({seaport("W")}));
  const std::vector<std::uint8_t> whole = test::save(kEngine, lists).data();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  const Case cases[] = {
      {"cut before the end marker", std::vector<std::uint8_t>(whole.begin(), whole.end() - 10),
       "Failed to parse save file: at offset " + std::to_string(whole.size() - 10) +
           ": io error: failed to fill whole buffer"},
      {"nesting too deep inside a value",
       test::save(kEngine, Bytes{}.raw(lists).raw(nested_structs(130))).data(),
       "nesting deeper than 128 levels"},
      {"a tag of an unknown type",
       test::save(kEngine,
                  Bytes{}.raw(lists).raw(test::older_property(kEngine, "X", "FooProperty", {}, {})))
           .data(),
       "unknown property type: FooProperty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome scanned = by_scan(c.bytes);
    expect_same(scanned, by_tree(c.bytes));
    expect_totals_match_tree(c.bytes);
    ASSERT_FALSE(scanned.stockpiles);
    EXPECT_NE(scanned.stockpiles.error().to_string().find(c.error), std::string::npos)
        << scanned.stockpiles.error().to_string();
  }
}

// Saves larger than the window of input a scan keeps, read from files: the recoveries inside map
// items go back across the reads that moved the window, and a list or a root value that fails
// after many blocks is passed over to its end.
TEST(ScanMatchesTree, OnSavesLargerThanTheWindowOfInputKept) {
  // A map item beginning with a text whose length runs past its value: kept raw, the rest read.
  const Bytes broken =
      test::older_property(kEngine, "Broken", "StrProperty", {}, Bytes{}.i32(100).u32(0));
  std::vector<Bytes> items;
  for (int i = 0; i < 3000; ++i) {
    const Bytes item = seaport("H" + std::to_string(i), i, "Rifle", i);
    items.push_back(i % 10 == 3 ? Bytes{}.raw(broken).raw(item) : item);
  }
  Bytes long_text;
  for (int i = 0; i < 300000; ++i) long_text.u32(0x41414141);
  const Bytes failing_root_value =
      test::older_property(kEngine, "Long", "StrProperty", {}, Bytes{}.i32(2000000).raw(long_text));
  const Bytes lists = Bytes{}.raw(colonial(items)).raw(warden({seaport("W")}));
  const std::vector<std::uint8_t> whole = test::save(kEngine, lists).data();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"map items with values kept raw", whole},
      {"a list that fails at its end",
       test::save(kEngine,
                  Bytes{}
                      .raw(list_array_property("PinnedMapToolTipsC", "MapItem", items, 0,
                                               static_cast<std::int64_t>(items.size()) + 1))
                      .raw(warden({seaport("W")})))
           .data()},
      {"a long root value that fails",
       test::save(kEngine, Bytes{}.raw(failing_root_value).raw(lists)).data()},
      {"cut inside the list", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 900001)},
  };
  const test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 900000u);
    expect_scan_matches_tree(dir.file("large.sav", c.bytes));
  }
}

// A file that shrinks between the taking of its size and its reading: the stream ends before the
// size said, and the scan fails where the shorter save ends, in order.
TEST(ScanMatchesTree, AFileShorterThanItsSizeSaidFailsWhereItEnds) {
  const std::vector<std::uint8_t> whole = test::save(kEngine, colonial({seaport("C")})).data();
  const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + 200);
  const test::TempDir dir;
  const fs::path file = dir.file("cut.sav", cut);
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  FileSource source(stream);
  StockpileScan scan;
  const std::expected<void, SaveReadFailure> scanned = scan_save(source, whole.size(), scan);
  std::fclose(stream);
  ASSERT_FALSE(scanned);
  EXPECT_EQ("Failed to parse save file: " + scanned.error().to_string(),
            by_tree(cut).stockpiles.error().to_string());
  EXPECT_EQ(scanned.error().offset, 200u);
}

}  // namespace
}  // namespace stockrill
