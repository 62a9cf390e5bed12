/*
 * Writes the needs as one JSON object through a JsonWriter. A header carries the format version,
 * the time, the threshold in hours, and the use window when there is one. One object per need
 * follows, in the needs' sorted order, each with its own array of stockpiles. Optional members go
 * through optional_member and optional_integer, which leave out an absent value; a stockpile
 * without a time stamp instead gets an explicit null.
 */
#include "stockpiles/needs_json.hpp"

#include <chrono>

#include "stockpiles/stockpile_json.hpp"

namespace stockrill {
namespace {

void optional_member(JsonWriter& json, std::string_view key,
                     const std::optional<std::string>& value) {
  if (!value) return;
  json.member(key, *value);
}

void optional_integer(JsonWriter& json, std::string_view key,
                      const std::optional<std::int64_t>& value) {
  if (!value) return;
  json.member(key, *value);
}

void write_scope(JsonWriter& json, const TargetScope& scope) {
  json.begin_object();
  if (scope.faction) {
    json.member("faction", faction_name(*scope.faction));
  }
  optional_member(json, "hex", scope.hex);
  optional_member(json, "type", scope.type);
  optional_member(json, "reserve", scope.reserve);
  json.end_object();
}

// Used for both needs and places: the raw loose and crated quantities beside the unit amount,
// which is left out when no crate size gave one.
void write_held(JsonWriter& json, const ItemTotal& held, const std::optional<std::int64_t>& units) {
  json.member("loose", held.loose);
  json.member("crated", held.crated);
  optional_integer(json, "units", units);
}

void write_place(JsonWriter& json, const NeedPlace& place) {
  const MapItem& map_item = *place.map_item;
  json.begin_object();
  json.member("name", place.name);
  json.member("type", map_item.type);
  json.member("faction", faction_name(map_item.faction));
  optional_member(json, "hex", map_item.hex);
  json.member("is_reserve", place.is_reserve);
  json.key("timestamp");
  if (map_item.timestamp) {
    json.timestamp(*map_item.timestamp);
  } else {
    json.null();
  }
  json.member("stale", place.stale);
  // "held" is the amount in the target's unit; the raw quantities follow under their own keys.
  json.member("held", place.counted);
  write_held(json, place.held, place.units);
  if (place.source) {
    json.member("source", *place.source);
  }
  json.end_object();
}

void write_need(JsonWriter& json, const Need& need, const Catalog* catalog) {
  const Target& target = need.target;
  json.begin_object();
  json.member("code", target.code);
  // Without a catalogue, or for a code it lacks, a null entry is passed.
  write_catalog_members(json, catalog != nullptr ? catalog->find(target.code) : nullptr,
                        std::nullopt);
  json.key("scope");
  write_scope(json, target.scope);
  // Names are indexed by the enumerator's value, so each names array must list its enumerators in
  // declaration order.
  json.member("unit", target_unit_names[static_cast<std::size_t>(target.unit)]);
  json.member("min", target.min);
  optional_integer(json, "max", target.max);
  json.member("status", need_status_names[static_cast<std::size_t>(need.status)]);
  json.member("shortfall", need.shortfall);
  json.member("surplus", need.surplus);
  json.member("held", need.counted);
  json.member("stale", need.stale);
  write_held(json, need.held, need.units);
  // The use members appear only when a history was measured.
  if (need.use) {
    json.member("used_per_day", need.use->used_per_day);
    json.member("days_left", need.use->days_left);
  }
  json.key("stockpiles");
  json.begin_array();
  for (const NeedPlace& place : need.places) write_place(json, place);
  json.end_array();
  json.end_object();
}

}  // namespace

void write_needs(TextSink& out, const Needs& needs, JsonStyle style, const Catalog* catalog) {
  JsonWriter json(out, style);
  json.begin_object();
  json.member("format", needs_format);
  json.member("now", needs.now);
  json.member("stale_after_hours",
              std::chrono::duration<double, std::ratio<3600>>(needs.stale_after).count());
  if (needs.use_window) json.member("window_hours", needs.use_window->count());
  json.key("targets");
  json.begin_array();
  for (const Need& need : needs.needs) write_need(json, need, catalog);
  json.end_array();
  json.end_object();
}

std::string write_needs(const Needs& needs, JsonStyle style, const Catalog* catalog) {
  return whole_text([&](TextSink& out) { write_needs(out, needs, style, catalog); });
}

}  // namespace stockrill
