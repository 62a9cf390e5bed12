/*
 * Turns history readings and rate reports into JSON or table text. write_readings and
 * write_readings_table walk the same reading, stockpile and item nesting: the JSON keeps the
 * nesting, while the table flattens it into one row per item line. write_rates and
 * write_rates_table do the same for the rows of a RateReport. Both rate writers use group_name, so
 * the leading group field or column appears only when rates are grouped by stockpile or hex. Each
 * writer wraps the caller's TextSink for one call, and the cells of every table row must come in
 * the header's order.
 */
#include "history/history_output.hpp"

#include <initializer_list>
#include <optional>
#include <string_view>

namespace stockrill {
namespace {

// Wraps a whole-second time for the writers' timestamp output, with its second field set to 0.
Timestamp timestamp_of(std::chrono::sys_seconds time) {
  return Timestamp{time, 0};
}

// Only writes cells and leaves ending the row to the caller, so write_rates_table can put the
// optional group column ahead of these names.
void header(TableWriter& table, std::initializer_list<std::string_view> columns) {
  for (const std::string_view column : columns) table.text(column);
}

// With RateGrouping::All there is no group to show, so the callers leave out the group member and
// column altogether. For example, grouping by Hex gives a "hex" member that holds rate.group.
std::optional<std::string_view> group_name(RateGrouping by) {
  switch (by) {
    case RateGrouping::Stockpile:
      return "stockpile";
    case RateGrouping::Hex:
      return "hex";
    case RateGrouping::All:
      break;
  }
  return std::nullopt;
}

void write_stockpile(JsonWriter& json, const SightedStockpile& sighted) {
  const Stockpile& stockpile = sighted.stockpile;
  // Each stockpile reaching this function must carry a map item, because it is dereferenced
  // without a check.
  const MapItem& map_item = *stockpile.map_item;
  json.begin_object();
  json.member("key", sighted.key);
  json.member("source", sighted.source);
  json.member("name", stockpile.name);
  json.member("type", map_item.type);
  json.member("faction", faction_name(map_item.faction));
  json.member("hex", map_item.hex);
  json.key("coords");
  // The "coords" key is always written; a missing position becomes null rather than an absent key.
  if (map_item.coords) {
    json.begin_object();
    json.member("x", map_item.coords->x);
    json.member("y", map_item.coords->y);
    json.end_object();
  } else {
    json.null();
  }
  json.member("is_reserve", stockpile.is_reserve);
  json.key("items");
  json.begin_array();
  // Item lines keep the stockpile's own order, and a stockpile without items gives an empty array.
  for (const StockpileItem& item : stockpile.items) {
    json.begin_object();
    json.member("code", item.code);
    json.member("quantity", item.quantity);
    json.member("crated", item.crated);
    json.end_object();
  }
  json.end_array();
  json.end_object();
}

}  // namespace

void write_readings(TextSink& out, const std::vector<Reading>& readings, JsonStyle style) {
  JsonWriter json(out, style);
  json.begin_array();
  // Readings and their stockpiles are written in the order of the vector, and an empty vector
  // gives [].
  for (const Reading& reading : readings) {
    json.begin_object();
    json.member("reading", reading.reading_id);
    json.member("read_at", timestamp_of(reading.read_at));
    json.key("stockpiles");
    json.begin_array();
    for (const SightedStockpile& sighted : reading.stockpiles) write_stockpile(json, sighted);
    json.end_array();
    json.end_object();
  }
  json.end_array();
}

void write_readings_table(TextSink& out, const std::vector<Reading>& readings, TableFormat format) {
  TableWriter table(out, format);
  // There are fourteen columns: eleven describe the stockpile and the last three describe one item
  // line.
  header(table, {"reading", "read_at", "key", "source", "name", "type", "faction", "hex", "x", "y",
                 "is_reserve", "code", "quantity", "crated"});
  table.end_row();
  for (const Reading& reading : readings) {
    for (const SightedStockpile& sighted : reading.stockpiles) {
      const Stockpile& stockpile = sighted.stockpile;
      const MapItem& map_item = *stockpile.map_item;
      // Every row repeats the eleven stockpile cells ahead of its item cells, so any row can be
      // read on its own.
      const auto stockpile_fields = [&] {
        table.integer(reading.reading_id);
        table.timestamp(timestamp_of(reading.read_at));
        table.text(sighted.key);
        table.text(sighted.source);
        table.text(stockpile.name);
        table.text(map_item.type);
        table.text(faction_name(map_item.faction));
        table.value(map_item.hex);
        // An empty optional is passed when there are no coordinates, and TableWriter decides how a
        // missing value is shown.
        table.value(map_item.coords ? std::optional(map_item.coords->x) : std::nullopt);
        table.value(map_item.coords ? std::optional(map_item.coords->y) : std::nullopt);
        table.boolean(stockpile.is_reserve);
      };
      // Without this branch, a stockpile with no items would vanish from the table. Instead it
      // gets one row of 11 stockpile cells plus 3 empty cells, which still matches the 14 header
      // columns.
      if (stockpile.items.empty()) {
        stockpile_fields();
        // The three empty cells stand for code, quantity and crated.
        for (int i = 0; i < 3; ++i) table.empty();
        table.end_row();
      }
      for (const StockpileItem& item : stockpile.items) {
        stockpile_fields();
        table.text(item.code);
        table.integer(item.quantity);
        table.boolean(item.crated);
        table.end_row();
      }
    }
  }
}

void write_rates(TextSink& out, const RateReport& report, RateGrouping by, JsonStyle style) {
  JsonWriter json(out, style);
  json.begin_object();
  json.key("from");
  // A report with no readings has neither bound set, so both "from" and "to" come out as null.
  if (report.from) {
    json.timestamp(timestamp_of(*report.from));
  } else {
    json.null();
  }
  json.key("to");
  if (report.to) {
    json.timestamp(timestamp_of(*report.to));
  } else {
    json.null();
  }
  json.key("rates");
  json.begin_array();
  for (const ItemRate& rate : report.rates) {
    json.begin_object();
    // The member name depends on the grouping, for example "stockpile" holding the key when
    // grouping by stockpile.
    if (const std::optional<std::string_view> name = group_name(by)) {
      json.member(*name, rate.group);
    }
    json.member("code", rate.code);
    json.member("crated", rate.crated);
    json.member("held", rate.held);
    json.member("used", rate.used);
    json.member("supplied", rate.supplied);
    json.member("used_per_day", rate.used_per_day);
    json.member("supplied_per_day", rate.supplied_per_day);
    json.member("days_left", rate.days_left);
    json.end_object();
  }
  json.end_array();
  json.end_object();
}

void write_rates_table(TextSink& out, const RateReport& report, RateGrouping by,
                       TableFormat format) {
  TableWriter table(out, format);
  // The name is worked out once and used for both the header and every row, so the header and rows
  // always have the same number of columns.
  const std::optional<std::string_view> name = group_name(by);
  if (name) table.text(*name);
  header(table, {"code", "crated", "held", "used", "supplied", "used_per_day", "supplied_per_day",
                 "days_left"});
  table.end_row();
  for (const ItemRate& rate : report.rates) {
    if (name) table.value(rate.group);
    table.text(rate.code);
    table.boolean(rate.crated);
    table.integer(rate.held);
    table.integer(rate.used);
    table.integer(rate.supplied);
    table.value(rate.used_per_day);
    table.value(rate.supplied_per_day);
    table.value(rate.days_left);
    table.end_row();
  }
}

}  // namespace stockrill
