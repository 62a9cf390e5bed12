/*
 * Writes Totals as a JSON array through a JsonWriter onto a TextSink. Without grouping, the items
 * of the one group are written directly. With grouping, each group becomes an object holding its
 * key and its items. Each item object adds the catalogue's members through write_catalog_members,
 * along with the units from total_units.
 */
#include "stockpiles/totals_json.hpp"

#include "stockpiles/stockpile_json.hpp"

namespace stockrill {
namespace {

void write_item(JsonWriter& json, const ItemTotal& total, const Catalog* catalog) {
  json.begin_object();
  json.member("code", total.code);
  json.member("loose", total.loose);
  json.member("crated", total.crated);
  json.member("stockpiles", total.stockpiles);
  // A code the catalogue does not list, or a missing catalogue, passes a null entry; total_units
  // then gives nothing as well.
  const CatalogEntry* entry = catalog != nullptr ? catalog->find(total.code) : nullptr;
  write_catalog_members(json, entry, total_units(total, entry));
  json.end_object();
}

}  // namespace

void write_totals(TextSink& out, const Totals& totals, JsonStyle style, const Catalog* catalog) {
  JsonWriter json(out, style);
  json.begin_array();
  // Ungrouped totals hold one group, and its items form the whole array, with no wrapper object.
  if (!totals.by) {
    for (const TotalsGroup& group : totals.groups) {
      for (const ItemTotal& total : group.items) write_item(json, total, catalog);
    }
    json.end_array();
    return;
  }
  for (const TotalsGroup& group : totals.groups) {
    json.begin_object();
    // The member is named "hex" or "stockpile" after the grouping, and an absent key is written as
    // null.
    json.member(totals_grouping_name(*totals.by), group.key);
    json.key("items");
    json.begin_array();
    for (const ItemTotal& total : group.items) write_item(json, total, catalog);
    json.end_array();
    json.end_object();
  }
  json.end_array();
}

std::string write_totals(const Totals& totals, JsonStyle style, const Catalog* catalog) {
  // The sink writer is run into whole_text, which returns what it wrote as one string.
  return whole_text([&](TextSink& out) { write_totals(out, totals, style, catalog); });
}

}  // namespace stockrill
