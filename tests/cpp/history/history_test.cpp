/*
 * Tests History, a file-backed store of stockpile readings, through a fixture that gives each test
 * its own temporary directory and database path. record_sequence records four readings of a
 * seaport and a reserve over one day. The readings, rates and rates_of queries are then checked
 * against figures worked out by hand from those contents. Other tests cover duplicate keys within
 * one reading, faction changes, and how open treats foreign, missing and empty files in each
 * access mode.
 */
#include "history/history.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/stockpile_record.hpp"

namespace stockrill {
namespace {

using std::chrono::hours;
using std::chrono::sys_days;
using std::chrono::sys_seconds;

}  // namespace

// Lets GoogleTest print an ItemRate in failure messages, with - for an absent value. It sits in
// namespace stockrill, outside the unnamed namespace, so argument-dependent lookup finds it.
void PrintTo(const ItemRate& rate, std::ostream* out) {
  const auto optional = [](const std::optional<double>& value) {
    return value ? std::to_string(*value) : std::string("-");
  };
  *out << rate.group.value_or("-") << " " << rate.code << (rate.crated ? " crated" : " loose")
       << " held " << rate.held << " used " << rate.used << " supplied " << rate.supplied << " "
       << optional(rate.used_per_day) << "/" << optional(rate.supplied_per_day) << " days left "
       << optional(rate.days_left);
}

namespace {

const sys_seconds t0 = sys_days(std::chrono::year(2026) / 12 / 1);

class HistoryTest : public ::testing::Test {
 protected:
  // Naming the directory after the test keeps tests from sharing a database. Removing it first
  // keeps leftovers from an earlier run from affecting the result.
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    directory_ =
        std::filesystem::temp_directory_path() / (std::string("stockrill-history-") + test->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    path_ = directory_ / "history.db";
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // Opens the fixture's database and reports an open error as a non-fatal failure with its
  // message.
  History open(History::Access access = History::Access::Record) {
    std::expected<History, HistoryError> history = History::open(path_, access);
    if (!history) ADD_FAILURE() << history.error().message;
    return std::move(*history);
  }

  std::filesystem::path directory_;
  std::filesystem::path path_;
};

// The seaport has no name, which is why seaport_key ends with a colon.
Stockpile seaport(std::vector<StockpileItem> items) {
  return record(MapItem{.type = "Seaport", .hex = "TerminusHex", .coords = Coords{0.5, 0.5}},
                Stockpile{.items = std::move(items)});
}

Stockpile logi_reserve(std::vector<StockpileItem> items) {
  return record(
      MapItem{.type = "StorageFacility", .hex = "WestgateHex", .coords = Coords{0.25, 0.75}},
      Stockpile{.name = "Logi", .is_reserve = true, .items = std::move(items)});
}

// Records one save's stockpiles as a single reading at the given time by passing a span of one
// SaveRecords. A failed record is reported and returns a default summary.
RecordSummary record_at(History& history, sys_seconds at, const std::vector<Stockpile>& records,
                        const std::string& source = "a.sav") {
  const SaveRecords save{source, records};
  std::expected<RecordSummary, HistoryError> summary = history.record(at, {&save, 1});
  EXPECT_TRUE(summary) << summary.error().message;
  return summary.value_or(RecordSummary{});
}

// The sequence whose figures the rate tests compute by hand: the seaport uses and gets rifle
// ammunition and uses up its basic materials; the reserve never changes.
void record_sequence(History& history) {
  // The seaport's rifle ammunition goes 100, 80, 90, 60, and its basic materials go 500, 500, 400
  // and then are absent. The reserve holds 10 at every reading.
  const std::vector<std::pair<hours, std::vector<StockpileItem>>> seaport_contents = {
      {hours(0), {{"RifleAmmo", 100, true}, {"Bmat", 500, false}}},
      {hours(6), {{"RifleAmmo", 80, true}, {"Bmat", 500, false}}},
      {hours(12), {{"RifleAmmo", 90, true}, {"Bmat", 400, false}}},
      {hours(24), {{"RifleAmmo", 60, true}}},
  };
  // Both stockpiles are stored at the first reading. After that only the seaport is stored,
  // because its contents change each time and the unchanged reserve is not stored again.
  const std::vector<std::int64_t> stored = {2, 1, 1, 1};
  for (std::size_t i = 0; i < seaport_contents.size(); ++i) {
    const auto& [offset, items] = seaport_contents[i];
    const RecordSummary summary =
        record_at(history, t0 + offset, {seaport(items), logi_reserve({{"RifleAmmo", 10, true}})});
    EXPECT_EQ(summary.reading_id, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(summary.seen, 2);
    EXPECT_EQ(summary.stored, stored[i]) << "reading " << i + 1;
  }
}

// Keys join type, hex, coordinates to six decimals, and name with colons.
const std::string seaport_key = "Seaport:TerminusHex:0.500000,0.500000:";
const std::string reserve_key = "StorageFacility:WestgateHex:0.250000,0.750000:Logi";

TEST_F(HistoryTest, ReadingsGiveEachStockpileAsItWasAtEachReading) {
  History history = open();
  record_sequence(history);
  const auto readings = history.readings({});
  ASSERT_TRUE(readings) << readings.error().message;
  ASSERT_EQ(readings->size(), 4U);
  EXPECT_EQ((*readings)[2].read_at, t0 + hours(12));
  ASSERT_EQ((*readings)[2].stockpiles.size(), 2U);
  const SightedStockpile& sighted = (*readings)[2].stockpiles[0];
  EXPECT_EQ(sighted.key, seaport_key);
  EXPECT_EQ(sighted.source, "a.sav");
  EXPECT_EQ(sighted.stockpile, seaport({{"RifleAmmo", 90, true}, {"Bmat", 400, false}}));
  // Unchanged since the first reading, and seen at every one.
  EXPECT_EQ((*readings)[3].stockpiles[1].stockpile, logi_reserve({{"RifleAmmo", 10, true}}));
}

TEST_F(HistoryTest, ReadingsOfOneItemOrStockpileInATimeRange) {
  History history = open();
  record_sequence(history);

  const auto bmat = history.readings({.item = "Bmat"});
  ASSERT_TRUE(bmat);
  std::vector<std::int32_t> quantities;
  for (const Reading& reading : *bmat) {
    ASSERT_EQ(reading.stockpiles.size(), 1U);  // the reserve never held it
    ASSERT_EQ(reading.stockpiles[0].stockpile.items.size(), 1U);
    quantities.push_back(reading.stockpiles[0].stockpile.items[0].quantity);
  }
  // The fourth reading still reports the seaport, with 0 for the item it no longer holds.
  EXPECT_EQ(quantities, (std::vector<std::int32_t>{500, 500, 400, 0}));

  // since and until both include their ends, so t0+6h to t0+12h gives two readings.
  const auto reserve =
      history.readings({.stockpile = reserve_key, .since = t0 + hours(6), .until = t0 + hours(12)});
  ASSERT_TRUE(reserve);
  ASSERT_EQ(reserve->size(), 2U);
  EXPECT_EQ((*reserve)[0].read_at, t0 + hours(6));
  EXPECT_EQ((*reserve)[1].stockpiles.at(0).key, reserve_key);

  // The reserves filter keeps only the reserve stockpile in each reading.
  const auto filtered = history.readings({.filters = {.reserves = true}});
  ASSERT_TRUE(filtered);
  for (const Reading& reading : *filtered) {
    ASSERT_EQ(reading.stockpiles.size(), 1U);
    EXPECT_EQ(reading.stockpiles[0].key, reserve_key);
  }
}

struct RateCase {
  const char* name;
  RateQuery query;
  sys_seconds from;
  std::vector<ItemRate> rates;
};

TEST_F(HistoryTest, RatesCountDecreasesAsUseAndIncreasesAsSupplyPerDay) {
  History history = open();
  record_sequence(history);
  // Rows give group, item, crated, held, used, supplied, both per-day figures and days left. Over
  // the day, seaport rifle falls of 20 and 30 make 50 used, the rise of 10 is supplied, and 60/50
  // gives 1.2 days left. Overall, held becomes 70, giving 1.4. The half day from 90 to 60 uses 30
  // in 12 hours, 60 per day. Up to t0+7h, 20 used over the 6 hours between the two readings is 80
  // per day.
  const std::vector<RateCase> cases = {
      // One day from the first reading: rifle ammunition -20 +10 -30, basic materials -100 -400.
      {"day per stockpile",
       {},
       t0,
       {
           {seaport_key, "Bmat", false, 0, 500, 0, 500.0, 0.0, 0.0},
           {seaport_key, "RifleAmmo", true, 60, 50, 10, 50.0, 10.0, 1.2},
           {reserve_key, "RifleAmmo", true, 10, 0, 0, 0.0, 0.0, std::nullopt},
       }},
      {"day overall",
       {.by = RateGrouping::All},
       t0,
       {
           {std::nullopt, "Bmat", false, 0, 500, 0, 500.0, 0.0, 0.0},
           {std::nullopt, "RifleAmmo", true, 70, 50, 10, 50.0, 10.0, 1.4},
       }},
      // The last 12 hours start at the third reading: its contents are the starting point.
      {"half a day of one item by hex",
       {.item = "RifleAmmo", .by = RateGrouping::Hex, .window = hours(12)},
       t0 + hours(12),
       {
           {"TerminusHex", "RifleAmmo", true, 60, 30, 0, 60.0, 0.0, 1.0},
           {"WestgateHex", "RifleAmmo", true, 10, 0, 0, 0.0, 0.0, std::nullopt},
       }},
      // Ending at the second reading; the history starts within the window.
      {"until the second reading",
       {.filters = {.public_ = true}, .window = hours(48), .until = t0 + hours(7)},
       t0,
       {
           {seaport_key, "Bmat", false, 500, 0, 0, 0.0, 0.0, std::nullopt},
           {seaport_key, "RifleAmmo", true, 80, 20, 0, 80.0, 0.0, 1.0},
       }},
  };
  // The public filter leaves out the reserve in the last case. Basic materials used down to 0 held
  // give 0.0 days left, while unused stock gets no days left at all.
  for (const RateCase& rate_case : cases) {
    SCOPED_TRACE(rate_case.name);
    const auto report = history.rates(rate_case.query);
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->from, rate_case.from);
    EXPECT_EQ(report->rates, rate_case.rates);
  }
}

// The records limit the rates to their own stockpile, so the reserve's row comes from its recorded
// history even though the record passed holds no items.
TEST_F(HistoryTest, RatesOfRecordsKeepTheirStockpilesOnly) {
  History history = open();
  record_sequence(history);
  const std::vector<Stockpile> records = {logi_reserve({})};
  const auto report = history.rates_of(records, hours(24));
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(
      report->rates,
      (std::vector<ItemRate>{{reserve_key, "RifleAmmo", true, 10, 0, 0, 0.0, 0.0, std::nullopt}}));
}

// With no readings there is no start instant and no rows.
TEST_F(HistoryTest, AnEmptyHistoryHasNoRates) {
  History history = open();
  const auto report = history.rates({});
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->from);
  EXPECT_TRUE(report->rates.empty());
}

// Both saves give the same seaport key in one reading. It is seen once and keeps the later save's
// source and quantity.
TEST_F(HistoryTest, AKeyGivenTwiceInOneReadingCountsOnceWithItsLastRecords) {
  History history = open();
  const std::vector<Stockpile> first = {seaport({{"Bmat", 1, false}})};
  const std::vector<Stockpile> second = {seaport({{"Bmat", 2, false}})};
  const std::vector<SaveRecords> saves = {{"one.sav", first}, {"two.sav", second}};
  const auto summary = history.record(t0, saves);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->seen, 1);
  const auto readings = history.readings({});
  ASSERT_TRUE(readings);
  EXPECT_EQ(readings->at(0).stockpiles.at(0).source, "two.sav");
  EXPECT_EQ(readings->at(0).stockpiles.at(0).stockpile.items.at(0).quantity, 2);
}

// The same items under a different faction still count as a change and are stored again.
TEST_F(HistoryTest, AChangedFactionStoresTheContentsAgain) {
  History history = open();
  record_at(history, t0, {seaport({{"Bmat", 1, false}})});
  Stockpile captured = seaport({{"Bmat", 1, false}});
  MapItem colonial = *captured.map_item;
  colonial.faction = Faction::Colonial;
  captured.map_item = std::make_shared<const MapItem>(colonial);
  EXPECT_EQ(record_at(history, t0 + hours(1), {captured}).stored, 1);
}

// Reads the whole file as raw bytes, to check that a refused open left it as it was.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Both access modes refuse a file lacking the SQLite header with the same message, and neither may
// write to it.
TEST_F(HistoryTest, AFileThatIsNoHistoryIsRefusedUnchanged) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"text", "not a database\n", "not an SQLite database"},
      {"short header", "SQLite", "not an SQLite database"},
  };
  for (const Case& refused : cases) {
    SCOPED_TRACE(refused.name);
    std::ofstream(path_, std::ios::binary) << refused.bytes;
    for (const History::Access access : {History::Access::Record, History::Access::Read}) {
      const auto history = History::open(path_, access);
      ASSERT_FALSE(history);
      EXPECT_EQ(history.error().message, "history " + path_.string() + ": " + refused.message);
    }
    EXPECT_EQ(file_bytes(path_), refused.bytes);
  }
}

// Read access does not create a missing file and refuses an empty one. Record access opens an
// empty file as a new history, after which Read succeeds.
TEST_F(HistoryTest, MissingOrEmptyFilesAreNewHistoriesToRecordOnly) {
  const auto missing = History::open(path_, History::Access::Read);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "History not found: " + path_.string());
  EXPECT_FALSE(std::filesystem::exists(path_));

  std::ofstream(path_, std::ios::binary).close();
  const auto empty = History::open(path_, History::Access::Read);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message,
            "history " + path_.string() + ": an empty database, no history yet");
  History history = open();
  record_at(history, t0, {seaport({})});
  EXPECT_TRUE(History::open(path_, History::Access::Read));
}

}  // namespace
}  // namespace stockrill
