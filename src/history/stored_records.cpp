/*
 * Turns stored history rows back into stockpile records. StoredItems keeps one prepared SELECT and
 * a cache keyed by contents id, so each contents row's JSON item list is queried and parsed at
 * most once per object. The references it returns stay valid while the object lives, because
 * unordered_map keeps its elements in place. stored_stockpile builds an itemless Stockpile from
 * six consecutive columns of a caller's row. stored_time and time_of convert between sys_seconds
 * and whole seconds since 1970.
 */
#include "history/stored_records.hpp"

#include <charconv>
#include <limits>
#include <memory>
#include <stdexcept>

#include "format/json_reader.hpp"

namespace stockrill {

namespace {

// A whole number of the stored item lines within [low, high].
std::int64_t read_integer(JsonReader& json, std::int64_t low, std::int64_t high) {
  // The offset is taken before reading, so an error points at the number's start.
  const std::size_t at = json.offset();
  const std::string_view text = json.read_number();
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1.5" stops from_chars at '.', so end falls short of the text and is refused; out-of-range
  // values fail the bounds checks.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    JsonReader::fail_at(
        at, "expected an integer from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

// Each item line is a three-element array of code, quantity and crated flag, e.g. [["X",12,0]]
// gives one uncrated item of 12.
std::vector<StockpileItem> read_items(std::string_view text) {
  std::vector<StockpileItem> items;
  JsonReader json(text);
  json.begin_array();
  while (json.next_element()) {
    json.begin_array();
    StockpileItem item;
    const std::size_t at = json.offset();
    if (!json.next_element()) JsonReader::fail_at(at, "expected an item line");
    item.code = json.read_string();
    if (!json.next_element()) JsonReader::fail_at(json.offset(), "expected a quantity");
    item.quantity = static_cast<std::int32_t>(read_integer(
        json, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    if (!json.next_element()) JsonReader::fail_at(json.offset(), "expected the crated flag");
    // Only 0 or 1 is accepted for the flag.
    item.crated = read_integer(json, 0, 1) == 1;
    // A fourth element is refused.
    if (json.next_element()) JsonReader::fail_at(json.offset(), "expected ']'");
    items.push_back(std::move(item));
  }
  json.end_of_text();
  return items;
}

}  // namespace

StoredItems::StoredItems(const sqlite::Connection& connection)
    : select_(connection, "SELECT items FROM contents WHERE contents_id = ?1") {}

const std::vector<StockpileItem>& StoredItems::of(std::int64_t contents_id) {
  // An empty list is inserted first, so an id with no contents row returns that empty list and is
  // never queried again.
  const auto [at, added] = loaded_.try_emplace(contents_id);
  if (added) {
    select_.bind(1, contents_id);
    if (select_.step()) {
      try {
        at->second = read_items(select_.text(0));
      } catch (const JsonReadError& error) {
        // The statement is reset before throwing, so the next lookup can bind it again.
        select_.reset();
        throw std::runtime_error("the items of contents " + std::to_string(contents_id) +
                                 " are damaged: at offset " + std::to_string(error.offset) + ": " +
                                 error.message);
      }
    }
    select_.reset();
  }
  return at->second;
}

Stockpile stored_stockpile(const sqlite::Statement& row, int column, std::string_view faction) {
  MapItem map_item;
  map_item.type = std::string(row.text(column));
  if (!row.is_null(column + 1)) map_item.hex = std::string(row.text(column + 1));
  // Coordinates need both x and y; if either is NULL, none are set.
  if (!row.is_null(column + 2) && !row.is_null(column + 3)) {
    map_item.coords = Coords{row.number(column + 2), row.number(column + 3)};
  }
  // Any stored name other than the Colonial one is taken as Warden.
  map_item.faction =
      faction == faction_name(Faction::Colonial) ? Faction::Colonial : Faction::Warden;
  Stockpile stockpile;
  stockpile.map_item = std::make_shared<const MapItem>(std::move(map_item));
  stockpile.name = std::string(row.text(column + 4));
  stockpile.is_reserve = row.integer(column + 5) != 0;
  return stockpile;
}

std::int64_t stored_time(std::chrono::sys_seconds time) {
  return time.time_since_epoch().count();
}

std::chrono::sys_seconds time_of(std::int64_t stored) {
  return std::chrono::sys_seconds(std::chrono::seconds(stored));
}

}  // namespace stockrill
