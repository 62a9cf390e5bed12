/*
 * Writes stockpile records as JSON through a `JsonWriter`. `write_stockpiles` wraps all records in
 * one array, while `write_stockpile` writes a single object at a given indentation depth. Both go
 * through `write_stockpile_object`, which emits members in a fixed order and calls `write_item`
 * and `write_tech` for the nested parts. `write_catalog_members` is also exported so other writers
 * add the same catalogue members.
 */
#include "stockpiles/stockpile_json.hpp"

#include <cstddef>
#include <string>

namespace stockrill {
namespace {

void write_item(JsonWriter& json, const StockpileItem& item, const Catalog* catalog) {
  json.begin_object();
  json.member("code", item.code);
  json.member("quantity", item.quantity);
  json.member("crated", item.crated);
  // Without a catalogue no lookup is made and `entry` stays null; a catalogue that does not list
  // the code gives null too.
  const CatalogEntry* entry = catalog != nullptr ? catalog->find(item.code) : nullptr;
  write_catalog_members(json, entry, crate_units(item, entry));
  json.end_object();
}

void write_tech(JsonWriter& json, const Tech& tech) {
  json.begin_object();
  for (std::size_t slot = 0; slot < tech_slot_count; ++slot) {
    // Slots the save does not store for the type are left out; the others follow slot numbering.
    if (!tech.slots[slot]) continue;
    json.member(tech_slot_names[slot], *tech.slots[slot]);
  }
  json.end_object();
}

// Members in this fixed order; keys are never sorted.
void write_stockpile_object(JsonWriter& json, const Stockpile& stockpile, const Catalog* catalog) {
  const MapItem& map_item = *stockpile.map_item;
  json.begin_object();
  json.member("name", stockpile.name);
  json.member("type", map_item.type);
  json.member("faction", faction_name(map_item.faction));
  if (map_item.hex) {
    json.member("hex", *map_item.hex);
  }
  if (map_item.coords) {
    json.key("coords");
    json.begin_object();
    json.member("x", map_item.coords->x);
    json.member("y", map_item.coords->y);
    json.end_object();
  }
  json.member("is_reserve", stockpile.is_reserve);
  json.key("items");
  json.begin_array();
  for (const StockpileItem& item : stockpile.items) write_item(json, item, catalog);
  json.end_array();
  // `tech()` is empty on a reserve, so reserves never get a "tech" member.
  if (stockpile.tech()) {
    json.key("tech");
    write_tech(json, *stockpile.tech());
  }
  // Unlike "hex" and "coords", "timestamp" is written whether or not the stamp is present.
  json.member("timestamp", map_item.timestamp);
  if (map_item.errors) {
    json.key("errors");
    json.begin_array();
    for (const std::string& error : *map_item.errors) json.string(error);
    json.end_array();
  }
  // Only merged records carry a source, so a single save's output has no "source" member.
  if (stockpile.source) {
    json.key("source");
    json.string(*stockpile.source);
  }
  json.end_object();
}

}  // namespace

void write_stockpiles(TextSink& out, const std::vector<Stockpile>& stockpiles, JsonStyle style,
                      const Catalog* catalog) {
  JsonWriter json(out, style);
  json.begin_array();
  for (const Stockpile& stockpile : stockpiles) write_stockpile_object(json, stockpile, catalog);
  json.end_array();
}

std::string write_stockpiles(const std::vector<Stockpile>& stockpiles, JsonStyle style,
                             const Catalog* catalog) {
  return whole_text([&](TextSink& out) { write_stockpiles(out, stockpiles, style, catalog); });
}

void write_catalog_members(JsonWriter& json, const CatalogEntry* entry,
                           std::optional<std::int64_t> units) {
  // A null entry writes neither "name" nor "category", but "units" still follows when known.
  if (entry != nullptr) {
    json.member("name", entry->name);
    if (entry->category) {
      json.member("category", *entry->category);
    }
  }
  if (units) {
    json.member("units", *units);
  }
}

void write_stockpile(const Stockpile& stockpile, JsonStyle style, int depth, std::string& out) {
  TextSink sink(out);
  JsonWriter json(sink, style, depth);
  // No catalogue is passed, so items get no lookup.
  write_stockpile_object(json, stockpile, nullptr);
}

}  // namespace stockrill
