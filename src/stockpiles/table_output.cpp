/*
 * Writes stockpile records, totals and needs as rows of a `TableWriter`. Each writer first emits a
 * header whose columns depend on whether a catalogue is given and, for records and needs, whether
 * any record carries a source. It then writes one row per item, or per need and place. A record
 * without items or places is padded with empty fields, so every row has as many cells as the
 * header. The column constants must equal the number of cells the helpers write, or rows shift
 * against the header.
 */
#include "stockpiles/table_output.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace stockrill {
namespace {

// Header cells are plain text cells; the caller ends the header row.
void header(TableWriter& table, std::initializer_list<std::string_view> columns) {
  for (const std::string_view column : columns) table.text(column);
}

// Works for any value that tests as true and dereferences to text, such as an optional string or a
// shared pointer to one.
template <typename Text>
void optional_text(TableWriter& table, const Text& value) {
  if (value) {
    table.text(*value);
  } else {
    table.empty();
  }
}

void empty_fields(TableWriter& table, int count) {
  for (int i = 0; i < count; ++i) table.empty();
}

// Writes exactly `catalog_columns` cells: name and category, or two empty cells, then units.
void catalog_fields(TableWriter& table, const CatalogEntry* entry,
                    const std::optional<std::int64_t>& units) {
  if (entry != nullptr) {
    table.text(entry->name);
    optional_text(table, entry->category);
  } else {
    empty_fields(table, 2);
  }
  table.value(units);
}

// Code, quantity, crated for a stockpile item; code, loose, crated, stockpiles for a total; name,
// category, units for the catalogue.
constexpr int stockpile_item_columns = 3;
constexpr int total_item_columns = 4;
constexpr int catalog_columns = 3;

// Writes eight cells, matching the header from "name" to "timestamp"; a missing hex, coordinate
// pair or stamp still takes its cells, left empty.
void stockpile_fields(TableWriter& table, const Stockpile& stockpile) {
  const MapItem& map_item = *stockpile.map_item;
  table.text(stockpile.name);
  table.text(map_item.type);
  table.text(faction_name(map_item.faction));
  optional_text(table, map_item.hex);
  if (map_item.coords) {
    table.number(map_item.coords->x);
    table.number(map_item.coords->y);
  } else {
    empty_fields(table, 2);
  }
  table.boolean(stockpile.is_reserve);
  if (map_item.timestamp) {
    table.timestamp(*map_item.timestamp);
  } else {
    table.empty();
  }
}

// `place_fields` writes ten cells when `units` is false, from name to crated.
constexpr int place_columns = 10;

void scope_fields(TableWriter& table, const TargetScope& scope) {
  if (scope.faction) {
    table.text(faction_name(*scope.faction));
  } else {
    table.empty();
  }
  optional_text(table, scope.hex);
  optional_text(table, scope.type);
  optional_text(table, scope.reserve);
}

// The cell count varies: code, two catalogue cells, unit, min, max, four scope cells and seven
// figures, with `counted` under the "held" column. A catalogue then adds units, and a use record
// adds two more.
void need_fields(TableWriter& table, const Need& need, const Catalog* catalog) {
  const Target& target = need.target;
  table.text(target.code);
  if (catalog != nullptr) {
    const CatalogEntry* entry = catalog->find(target.code);
    if (entry != nullptr) {
      table.text(entry->name);
      optional_text(table, entry->category);
    } else {
      empty_fields(table, 2);
    }
  }
  // The name arrays are indexed by the enumerator's value.
  table.text(target_unit_names[static_cast<std::size_t>(target.unit)]);
  table.integer(target.min);
  table.value(target.max);
  scope_fields(table, target.scope);
  table.text(need_status_names[static_cast<std::size_t>(need.status)]);
  table.integer(need.shortfall);
  table.integer(need.surplus);
  table.integer(need.counted);
  table.integer(need.stale);
  table.integer(need.held.loose);
  table.integer(need.held.crated);
  if (catalog != nullptr) table.value(need.units);
  if (need.use) {
    table.value(need.use->used_per_day);
    table.value(need.use->days_left);
  }
}

void place_fields(TableWriter& table, const NeedPlace& place, bool units) {
  const MapItem& map_item = *place.map_item;
  table.text(place.name);
  table.text(map_item.type);
  table.text(faction_name(map_item.faction));
  optional_text(table, map_item.hex);
  table.boolean(place.is_reserve);
  if (map_item.timestamp) {
    table.timestamp(*map_item.timestamp);
  } else {
    table.empty();
  }
  table.boolean(place.stale);
  table.integer(place.counted);
  table.integer(place.held.loose);
  table.integer(place.held.crated);
  if (units) table.value(place.units);
}

}  // namespace

void write_stockpile_table(TextSink& out, const std::vector<Stockpile>& stockpiles,
                           TableFormat format, const Catalog* catalog) {
  TableWriter table(out, format);
  header(table, {"name", "type", "faction", "hex", "x", "y", "is_reserve", "timestamp", "code",
                 "quantity", "crated"});
  // "name" is taken by the stockpile's name.
  if (catalog != nullptr) header(table, {"item_name", "category", "units"});
  // The column appears when any record has a source; records without one get an empty cell.
  const bool sources = std::ranges::any_of(
      stockpiles, [](const Stockpile& stockpile) { return stockpile.source != nullptr; });
  if (sources) header(table, {"source"});
  table.end_row();
  // Three empty item cells, or six with a catalogue.
  const int empty_item_fields = stockpile_item_columns + (catalog != nullptr ? catalog_columns : 0);
  const auto end_row = [&table, sources](const Stockpile& stockpile) {
    if (sources) optional_text(table, stockpile.source);
    table.end_row();
  };
  for (const Stockpile& stockpile : stockpiles) {
    // One row keeps an item-less stockpile visible; the item loop below then writes nothing for
    // it.
    if (stockpile.items.empty()) {
      stockpile_fields(table, stockpile);
      empty_fields(table, empty_item_fields);
      end_row(stockpile);
    }
    for (const StockpileItem& item : stockpile.items) {
      stockpile_fields(table, stockpile);
      table.text(item.code);
      table.integer(item.quantity);
      table.boolean(item.crated);
      if (catalog != nullptr) {
        const CatalogEntry* entry = catalog->find(item.code);
        catalog_fields(table, entry, crate_units(item, entry));
      }
      end_row(stockpile);
    }
  }
}

void write_totals_table(TextSink& out, const Totals& totals, TableFormat format,
                        const Catalog* catalog) {
  TableWriter table(out, format);
  // The grouping column leads each row only for grouped totals.
  if (totals.by) header(table, {totals_grouping_name(*totals.by)});
  header(table, {"code", "loose", "crated", "stockpiles"});
  if (catalog != nullptr) header(table, {"name", "category", "units"});
  table.end_row();
  const int empty_item_fields = total_item_columns + (catalog != nullptr ? catalog_columns : 0);
  for (const TotalsGroup& group : totals.groups) {
    // In ungrouped totals an empty group writes no row at all.
    if (totals.by && group.items.empty()) {
      optional_text(table, group.key);
      empty_fields(table, empty_item_fields);
      table.end_row();
    }
    for (const ItemTotal& total : group.items) {
      if (totals.by) optional_text(table, group.key);
      table.text(total.code);
      table.integer(total.loose);
      table.integer(total.crated);
      table.integer(total.stockpiles);
      if (catalog != nullptr) {
        const CatalogEntry* entry = catalog->find(total.code);
        catalog_fields(table, entry, total_units(total, entry));
      }
      table.end_row();
    }
  }
}

void write_needs_table(TextSink& out, const Needs& needs, TableFormat format,
                       const Catalog* catalog) {
  TableWriter table(out, format);
  header(table, {"code"});
  if (catalog != nullptr) header(table, {"name", "category"});
  header(table, {"unit", "min", "max", "scope_faction", "scope_hex", "scope_type", "scope_reserve",
                 "status", "shortfall", "surplus", "held", "stale", "loose", "crated"});
  if (catalog != nullptr) header(table, {"units"});
  if (needs.use_window) header(table, {"used_per_day", "days_left"});
  header(table,
         {"stockpile_name", "stockpile_type", "stockpile_faction", "stockpile_hex", "is_reserve",
          "timestamp", "stockpile_stale", "stockpile_held", "stockpile_loose", "stockpile_crated"});
  if (catalog != nullptr) header(table, {"stockpile_units"});
  // The source column is needed when any place of any need carries a source.
  const bool sources = std::ranges::any_of(needs.needs, [](const Need& need) {
    return std::ranges::any_of(need.places,
                               [](const NeedPlace& place) { return place.source != nullptr; });
  });
  if (sources) header(table, {"source"});
  table.end_row();
  for (const Need& need : needs.needs) {
    if (need.places.empty()) {
      need_fields(table, need, catalog);
      // Pads the place columns: 10, plus 1 for catalogue units and 1 for source, so 12 with both.
      empty_fields(table, place_columns + (catalog != nullptr ? 1 : 0) + (sources ? 1 : 0));
      table.end_row();
    }
    for (const NeedPlace& place : need.places) {
      need_fields(table, need, catalog);
      place_fields(table, place, catalog != nullptr);
      if (sources) optional_text(table, place.source);
      table.end_row();
    }
  }
}

// Each string form runs the matching writer into one string.
std::string write_stockpile_table(const std::vector<Stockpile>& stockpiles, TableFormat format,
                                  const Catalog* catalog) {
  return whole_text(
      [&](TextSink& out) { write_stockpile_table(out, stockpiles, format, catalog); });
}

std::string write_totals_table(const Totals& totals, TableFormat format, const Catalog* catalog) {
  return whole_text([&](TextSink& out) { write_totals_table(out, totals, format, catalog); });
}

std::string write_needs_table(const Needs& needs, TableFormat format, const Catalog* catalog) {
  return whole_text([&](TextSink& out) { write_needs_table(out, needs, format, catalog); });
}

}  // namespace stockrill
