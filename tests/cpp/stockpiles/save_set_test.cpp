/*
 * Checks how readings of several saves are merged into one list of records, how save paths and
 * directories are expanded, and how read_saves gathers records, warnings and a count of saves
 * read. The helpers build one-rifle seaport records whose quantity tells readings apart. `shown`
 * flattens each merged record to "hex/reserve/quantity@source", so each expectation reads as a
 * short string. The read_saves tests write real saves into a temporary directory, among them a
 * truncated one and a path that does not exist.
 */
#include "stockpiles/save_set.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stockpiles/stockpile_json.hpp"
#include "support/pinned_saves.hpp"
#include "support/stockpile_record.hpp"

namespace stockrill {
namespace {

namespace fs = std::filesystem;
using test::seaport_save;
using test::TempDir;

// Wraps seconds since the epoch as an optional, so a case can pass std::nullopt for a record that
// has no time stamp.
std::optional<Timestamp> at(std::int64_t seconds) {
  return Timestamp{std::chrono::sys_seconds{std::chrono::seconds{seconds}}};
}

// A seaport in `hex` seen at `seen`, holding `quantity` rifles; the quantity tells the records of
// one key in different readings apart.
Stockpile seaport(const std::string& hex, std::optional<Timestamp> seen, std::int32_t quantity,
                  const std::string& reserve = "") {
  return record({.type = "Seaport", .hex = hex, .timestamp = seen},
                {.name = reserve, .is_reserve = !reserve.empty(), .items = {{"Rifle", quantity}}});
}

// The source name is held in a shared string, so every merged record from this reading can point
// to the same save name.
SaveReading reading(const std::string& source, std::vector<Stockpile> stockpiles) {
  return {std::make_shared<const std::string>(source), std::move(stockpiles)};
}

// What a merged record shows: its hex, reserve name, quantity and source.
std::string shown(const Stockpile& stockpile) {
  // For example, hex "H" with no reserve name, 2 rifles and source "b" gives "H//2@b", and a
  // record with no source ends in "@-". Only the first item's quantity is read, and at() throws if
  // a record has no items.
  return *stockpile.map_item->hex + "/" + stockpile.name + "/" +
         std::to_string(stockpile.items.at(0).quantity) + "@" +
         (stockpile.source ? *stockpile.source : "-");
}

std::vector<std::string> shown(const std::vector<Stockpile>& stockpiles) {
  std::vector<std::string> out;
  out.reserve(stockpiles.size());
  for (const Stockpile& stockpile : stockpiles) out.push_back(shown(stockpile));
  return out;
}

// Within one key, the record with the newest time stamp wins. A missing stamp loses to any stamp,
// and a tie goes to the later save in the list.
TEST(MergeReadings, TheNewestRecordOfEachKeyWins) {
  struct Case {
    const char* name;
    std::vector<SaveReading> readings;
    std::vector<std::string> merged;
  };
  // In the tie case, a and b both stamp 100, and c's older stamp of 50 cannot win, so b wins. In
  // the order case, X keeps first place because it was first seen in a, although its winning
  // record 4 comes from b.
  const std::vector<Case> cases = {
      {"a newer later save",
       {reading("a", {seaport("H", at(100), 1)}), reading("b", {seaport("H", at(200), 2)})},
       {"H//2@b"}},
      {"a newer earlier save",
       {reading("a", {seaport("H", at(200), 1)}), reading("b", {seaport("H", at(100), 2)})},
       {"H//1@a"}},
      {"no time stamp loses to one",
       {reading("a", {seaport("H", at(1), 1)}), reading("b", {seaport("H", std::nullopt, 2)})},
       {"H//1@a"}},
      {"a tie goes to the later save",
       {reading("a", {seaport("H", at(100), 1)}), reading("b", {seaport("H", at(100), 2)}),
        reading("c", {seaport("H", at(50), 3)})},
       {"H//2@b"}},
      {"two without a time stamp tie",
       {reading("a", {seaport("H", std::nullopt, 1)}),
        reading("b", {seaport("H", std::nullopt, 2)})},
       {"H//2@b"}},
      {"keys in the order they first appear",
       {reading("a", {seaport("X", at(1), 1), seaport("Y", at(1), 2)}),
        reading("b", {seaport("Z", at(9), 3), seaport("X", at(9), 4)})},
       {"X//4@b", "Y//2@a", "Z//3@b"}},
      {"the winner gives all its records of the key, together",
       {reading("a",
                {seaport("H", at(1), 1, "R"), seaport("J", at(1), 2), seaport("H", at(1), 3, "R")}),
        reading("b", {seaport("H", at(5), 4, "R")})},
       {"H/R/4@b", "J//2@a"}},
      {"public and reserve are different keys",
       {reading("a", {seaport("H", at(9), 1), seaport("H", at(9), 2, "R")}),
        reading("b", {seaport("H", at(1), 3, "R")})},
       {"H//1@a", "H/R/2@a"}},
      {"no readings", {}, {}},
  };
  // Passing true asks merge_readings to mark each merged record with the source of its reading.
  for (const Case& c : cases) {
    EXPECT_EQ(shown(merge_readings(c.readings, true)), c.merged) << c.name;
  }
}

TEST(MergeReadings, MarksSourcesOnlyWhenAsked) {
  const std::vector<SaveReading> readings = {reading("a", {seaport("H", at(1), 1)})};
  // Without marking, the records carry no source and come back equal to the single reading's own
  // records.
  EXPECT_EQ(shown(merge_readings(readings, false)), std::vector<std::string>{"H//1@-"});
  EXPECT_EQ(merge_readings(readings, false), readings[0].stockpiles);
}

// The source is written after the timestamp, and epoch second 0 prints as 1970-01-01T00:00:00Z.
TEST(StockpileJson, SourceIsTheLastMemberOfAMergedRecord) {
  Stockpile stockpile = record({.type = "Keep", .timestamp = at(0)});
  stockpile.source = std::make_shared<const std::string>("saves/a.sav");
  EXPECT_EQ(write_stockpiles({stockpile}, JsonStyle::Compact),
            R"([{"name":"","type":"Keep","faction":"Warden","is_reserve":false,"items":[],)"
            R"("timestamp":"1970-01-01T00:00:00Z","source":"saves/a.sav"}])");
}

// A file path is kept as given whatever its extension. A directory gives its .sav files in name
// order, matching the extension in any case, so a.SAV comes before b.sav. notes.txt and the
// subdirectory named c.sav are left out, and a directory with no save gives a warning and no
// paths.
TEST(ExpandSavePaths, ADirectoryStandsForItsSavesInNameOrder) {
  const TempDir dir;
  dir.file("b.sav", {});
  dir.file("a.SAV", {});
  dir.file("notes.txt", {});
  fs::create_directory(dir.path() / "c.sav");
  fs::create_directory(dir.path() / "empty");
  const fs::path other = dir.file("other.bin", {});
  const std::vector<fs::path> paths = {other, dir.path(), dir.path() / "empty"};
  const SavePaths expanded = expand_save_paths(paths);
  EXPECT_EQ(expanded.saves,
            (std::vector<fs::path>{other, dir.path() / "a.SAV", dir.path() / "b.sav"}));
  EXPECT_EQ(expanded.warnings, (std::vector<SaveWarning>{{(dir.path() / "empty").string(),
                                                          "no .sav file in this directory"}}));
  // The flag is set because a directory is among the paths.
  EXPECT_TRUE(expanded.several);
}

// One file alone is not several, but the same file given twice counts as two, and one directory is
// always several.
TEST(ExpandSavePaths, SeveralWhenMoreThanOneFileOrAnyDirectory) {
  const TempDir dir;
  const fs::path save = dir.file("a.sav", {});
  EXPECT_FALSE(expand_save_paths(std::vector<fs::path>{save}).several);
  EXPECT_TRUE(expand_save_paths(std::vector<fs::path>{save, save}).several);
  EXPECT_TRUE(expand_save_paths(std::vector<fs::path>{dir.path()}).several);
}

// The readings are old (stamp 100, 1 rifle), cut (truncated to 60 bytes), missing, and new (stamp
// 200, 2 rifles). Only old and new are read, so new's stamp of 200 wins. Cut's stamp of 300 never
// counts, because that save fails to parse. Warnings follow the path order: cut, then missing.
TEST(ReadSaves, ABadSaveAmongGoodOnesIsLeftOutWithAWarning) {
  const TempDir dir;
  const fs::path old_save = dir.file("old.sav", seaport_save("TerminusHex", 100, "Rifle", 1));
  const fs::path cut = dir.file("cut.sav", seaport_save("TerminusHex", 300, "Rifle", 9));
  fs::resize_file(cut, 60);
  const fs::path missing = dir.path() / "missing.sav";
  const fs::path new_save = dir.file("new.sav", seaport_save("TerminusHex", 200, "Rifle", 2));
  const std::vector<fs::path> paths = {old_save, cut, missing, new_save};

  const SaveSet set = read_saves(paths);
  EXPECT_EQ(set.saves_read, 2U);
  EXPECT_TRUE(set.holds_map_item_lists);
  ASSERT_EQ(set.stockpiles.size(), 1U);
  EXPECT_EQ(set.stockpiles[0].items, (std::vector<StockpileItem>{{"Rifle", 2, false}}));
  EXPECT_EQ(*set.stockpiles[0].source, new_save.string());
  ASSERT_EQ(set.warnings.size(), 2U);
  EXPECT_EQ(set.warnings[0].path, cut.string());
  EXPECT_TRUE(set.warnings[0].message.starts_with("Failed to parse save file: at offset "))
      << set.warnings[0].message;
  // text() joins the path and the message with ": ".
  EXPECT_EQ(set.warnings[1].text(), missing.string() + ": File not found: " + missing.string());
}

// Junk bytes and an absent path both fail, yet read_saves still returns: no records, a warning for
// each path, and saves_read at 0.
TEST(ReadSaves, NoSaveReadIsForTheCallerToReport) {
  const TempDir dir;
  const std::vector<fs::path> paths = {dir.file("junk.sav", {1, 2, 3}), dir.path() / "gone.sav"};
  const SaveSet set = read_saves(paths);
  EXPECT_EQ(set.saves_read, 0U);
  EXPECT_TRUE(set.stockpiles.empty());
  EXPECT_EQ(set.warnings.size(), 2U);
}

// 1.sav and 3.sav hold the same TerminusHex key at the same stamp, so the later 3.sav wins. Keys
// keep the order they first appear, so Terminus comes before Acrithia, and each source is the path
// as the directory listing gave it.
TEST(ReadSaves, ADirectoryMergesItsSavesWithTheirPathsAsFound) {
  const TempDir dir;
  dir.file("1.sav", seaport_save("TerminusHex", 100, "Rifle", 1));
  dir.file("2.sav", seaport_save("AcrithiaHex", 100, "Rifle", 2));
  dir.file("3.sav", seaport_save("TerminusHex", 100, "Rifle", 3));
  const SaveSet set = read_saves(std::vector<fs::path>{dir.path()});
  EXPECT_EQ(set.saves_read, 3U);
  EXPECT_EQ(shown(set.stockpiles),
            (std::vector<std::string>{"TerminusHex//3@" + (dir.path() / "3.sav").string(),
                                      "AcrithiaHex//2@" + (dir.path() / "2.sav").string()}));
}

// With a single path, read_saves gives the parsed records unchanged and with no source, so the
// JSON matches that of parsing the file alone.
TEST(ReadSaves, OneFileGivesItsRecordsAsParseFileDoes) {
  const TempDir dir;
  const fs::path save = dir.file("one.sav", seaport_save());
  const SaveSet set = read_saves(std::vector<fs::path>{save});
  EXPECT_EQ(set.stockpiles, parse_file(save).value());
  EXPECT_EQ(set.stockpiles.at(0).source, nullptr);
  EXPECT_EQ(write_stockpiles(set.stockpiles, JsonStyle::Pretty),
            write_stockpiles(parse_file(save).value(), JsonStyle::Pretty));
}

}  // namespace
}  // namespace stockrill
