/*
 * Tests changed_stockpiles against a PreviousByKey seeded by seed_previous. A table of altered
 * records is run in both diff modes. Further tests cover keys not seen before, stockpiles that
 * vanish and return, and two reads sharing one key. Records are built from one seaport record by
 * copying it and applying a change.
 */
#include "cli/watch/change_records.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/stockpile_record.hpp"

namespace stockrill {
namespace {

using namespace std::chrono_literals;

// The timestamps are fixed so that records compare equal run to run; `later` differs only by a
// minute.
const Timestamp noon{std::chrono::sys_days{2024y / 3 / 5} + 12h, 0};
const Timestamp later{noon.seconds + 60s, 0};

// Records of one seaport, told apart by name.
Stockpile seaport(std::string name, std::vector<StockpileItem> items) {
  return record(
      {.type = "Seaport", .hex = "TerminusHex", .coords = Coords{0.5, 0.25}, .timestamp = noon},
      {.name = std::move(name), .items = std::move(items)});
}

// The baseline read that each case is compared against: one loose and one crated item.
const Stockpile rifles = seaport("Main", {{"RifleW", 10, false}, {"Bandages", 5, true}});

Stockpile changed(Stockpile stockpile, void (*change)(Stockpile&)) {
  // The record is taken by value, so the change is made to a copy and `rifles` stays the baseline.
  change(stockpile);
  return stockpile;
}

// The record with a changed copy of its map item.
Stockpile changed_map_item(Stockpile stockpile, void (*change)(MapItem&)) {
  // The map item is reached through a pointer, so it is copied and the record rebuilt. This keeps
  // the change from reaching the map item of the record passed in.
  MapItem map_item = *stockpile.map_item;
  change(map_item);
  return record(std::move(map_item), std::move(stockpile));
}

struct DiffCase {
  const char* label;
  Stockpile after;
  bool any_field_reports;
  bool items_only_reports;
};

// Item changes, including a mere reordering, are reported in both modes. Map item changes, such as
// tech, time stamp, errors or coordinates, are reported only when any field is compared.
const DiffCase diff_cases[] = {
    {"identical", rifles, false, false},
    {"quantity", changed(rifles, [](Stockpile& s) { s.items[0].quantity = 11; }), true, true},
    {"crated flag", changed(rifles, [](Stockpile& s) { s.items[1].crated = false; }), true, true},
    {"item code", changed(rifles, [](Stockpile& s) { s.items[0].code = "RifleC"; }), true, true},
    {"item added",
     changed(rifles,
             [](Stockpile& s) {
               s.items.push_back({"Shirts", 1, true});
             }),
     true, true},
    {"items reordered", changed(rifles, [](Stockpile& s) { std::swap(s.items[0], s.items[1]); }),
     true, true},
    {"tech only", changed_map_item(rifles, [](MapItem& m) { m.tech = Tech{}; }), true, false},
    {"time stamp only", changed_map_item(rifles, [](MapItem& m) { m.timestamp = later; }), true,
     false},
    {"errors instead of a time stamp",
     changed_map_item(rifles,
                      [](MapItem& m) {
                        m.timestamp.reset();
                        m.errors = std::vector<std::string>{"bad"};
                      }),
     true, false},
    {"coordinates within the key's rounding",
     changed_map_item(rifles, [](MapItem& m) { m.coords->x += 1e-9; }), true, false},
};

TEST(ChangedStockpiles, ReportsAStoredStockpileByWhatTheModeCompares) {
  for (const DiffCase& c : diff_cases) {
    for (const DiffMode mode : {DiffMode::AnyField, DiffMode::ItemsOnly}) {
      const bool reports = mode == DiffMode::AnyField ? c.any_field_reports : c.items_only_reports;
      // A fresh store is seeded on every run, so each case is compared with `rifles` alone.
      PreviousByKey previous;
      seed_previous(previous, {rifles});
      const std::vector<Stockpile> result = changed_stockpiles({c.after}, previous, mode);
      EXPECT_EQ(result, reports ? std::vector<Stockpile>{c.after} : std::vector<Stockpile>{})
          << c.label << (mode == DiffMode::AnyField ? " (any field)" : " (items only)");
      ASSERT_EQ(previous.size(), 1u) << c.label;
      // The store takes the new read even when it is not reported.
      EXPECT_EQ(previous.begin()->second, c.after) << c.label << ": the new read is kept";
    }
  }
}

TEST(ChangedStockpiles, ReportsUnknownKeysAsNewInListOrder) {
  // An empty name and the name "Front" give keys that differ from "Main", so both are new;
  // `rifles` is unchanged and so is left out.
  const Stockpile depot = seaport("", {});
  const Stockpile renamed = changed(rifles, [](Stockpile& s) { s.name = "Front"; });
  PreviousByKey previous;
  seed_previous(previous, {rifles});

  EXPECT_EQ(changed_stockpiles({depot, rifles, renamed}, previous, DiffMode::AnyField),
            (std::vector<Stockpile>{depot, renamed}));
  EXPECT_EQ(previous.size(), 3u);
}

TEST(ChangedStockpiles, ForgetsAStockpileThatDisappearedAndReportsItWhenItComesBack) {
  const Stockpile depot = seaport("", {});
  PreviousByKey previous;
  seed_previous(previous, {depot, rifles});

  EXPECT_EQ(changed_stockpiles({depot}, previous, DiffMode::ItemsOnly), std::vector<Stockpile>{});
  // A key absent from a read is dropped from the store, so its return is reported as new even
  // though its items match the earlier read.
  EXPECT_FALSE(previous.contains(StockpileKey(rifles)));
  EXPECT_EQ(changed_stockpiles({depot, rifles}, previous, DiffMode::ItemsOnly),
            std::vector<Stockpile>{rifles});
}

TEST(ChangedStockpiles, KeepsTheLaterOfTwoStockpilesWithOneKey) {
  const Stockpile more = changed(rifles, [](Stockpile& s) { s.items[0].quantity = 99; });
  PreviousByKey previous;
  // Seeding with two reads of one key keeps the later, `more`.
  seed_previous(previous, {rifles, more});
  ASSERT_EQ(previous.size(), 1u);
  EXPECT_EQ(previous.begin()->second, more);

  // Both are compared with the one entry stored before this read; the later one is stored.
  EXPECT_EQ(changed_stockpiles({more, rifles}, previous, DiffMode::AnyField),
            std::vector<Stockpile>{rifles});
  EXPECT_EQ(previous.at(StockpileKey(rifles)), rifles);
}

}  // namespace
}  // namespace stockrill
