#include "stockpiles/needs_json.hpp"

#include <chrono>

#include "stockpiles/stockpile_json.hpp"

namespace stockrill {
namespace {

void optional_member(JsonWriter& json, std::string_view key,
                     const std::optional<std::string>& value) {
  if (!value) return;
  json.key(key);
  json.string(*value);
}

void optional_integer(JsonWriter& json, std::string_view key,
                      const std::optional<std::int64_t>& value) {
  if (!value) return;
  json.key(key);
  json.integer(*value);
}

void write_scope(JsonWriter& json, const TargetScope& scope) {
  json.begin_object();
  if (scope.faction) {
    json.key("faction");
    json.string(faction_name(*scope.faction));
  }
  optional_member(json, "hex", scope.hex);
  optional_member(json, "type", scope.type);
  optional_member(json, "reserve", scope.reserve);
  json.end_object();
}

void write_held(JsonWriter& json, const ItemTotal& held, const std::optional<std::int64_t>& units) {
  json.key("loose");
  json.integer(held.loose);
  json.key("crated");
  json.integer(held.crated);
  optional_integer(json, "units", units);
}

void write_place(JsonWriter& json, const NeedPlace& place) {
  const MapItem& map_item = *place.map_item;
  json.begin_object();
  json.key("name");
  json.string(place.name);
  json.key("type");
  json.string(map_item.type);
  json.key("faction");
  json.string(faction_name(map_item.faction));
  optional_member(json, "hex", map_item.hex);
  json.key("is_reserve");
  json.boolean(place.is_reserve);
  json.key("timestamp");
  if (map_item.timestamp) {
    json.timestamp(*map_item.timestamp);
  } else {
    json.null();
  }
  json.key("stale");
  json.boolean(place.stale);
  json.key("held");
  json.integer(place.counted);
  write_held(json, place.held, place.units);
  if (place.source) {
    json.key("source");
    json.string(*place.source);
  }
  json.end_object();
}

void write_need(JsonWriter& json, const Need& need, const Catalog* catalog) {
  const Target& target = need.target;
  json.begin_object();
  json.key("code");
  json.string(target.code);
  write_catalog_members(json, catalog != nullptr ? catalog->find(target.code) : nullptr,
                        std::nullopt);
  json.key("scope");
  write_scope(json, target.scope);
  json.key("unit");
  json.string(target_unit_names[static_cast<std::size_t>(target.unit)]);
  json.key("min");
  json.integer(target.min);
  optional_integer(json, "max", target.max);
  json.key("status");
  json.string(need_status_names[static_cast<std::size_t>(need.status)]);
  json.key("shortfall");
  json.integer(need.shortfall);
  json.key("surplus");
  json.integer(need.surplus);
  json.key("held");
  json.integer(need.counted);
  json.key("stale");
  json.integer(need.stale);
  write_held(json, need.held, need.units);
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

std::string write_needs(const Needs& needs, JsonStyle style, const Catalog* catalog) {
  std::string out;
  JsonWriter json(out, style);
  json.begin_object();
  json.key("format");
  json.integer(needs_format);
  json.key("now");
  json.timestamp(needs.now);
  json.key("stale_after_hours");
  json.number(std::chrono::duration<double, std::ratio<3600>>(needs.stale_after).count());
  if (needs.use_window) json.member("window_hours", needs.use_window->count());
  json.key("targets");
  json.begin_array();
  for (const Need& need : needs.needs) write_need(json, need, catalog);
  json.end_array();
  json.end_object();
  return out;
}

}  // namespace stockrill
