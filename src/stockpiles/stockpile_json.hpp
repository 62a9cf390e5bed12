#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/json_writer.hpp"
#include "format/text_sink.hpp"
#include "stockpiles/catalog.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

// The JSON array of the stockpiles, in list order, without a trailing newline. With a catalogue,
// each item object of a listed code goes on with "name", "category" when the catalogue gives one,
// and for a crated item "units" when it gives the crate size. A record with a source ends with
// "source", the path of its save.
void write_stockpiles(TextSink& out, const std::vector<Stockpile>& stockpiles, JsonStyle style,
                      const Catalog* catalog);
// The same as one string.
std::string write_stockpiles(const std::vector<Stockpile>& stockpiles, JsonStyle style,
                             const Catalog* catalog = nullptr);

// Appends one stockpile object to `out`. In the Pretty style `depth` is the indentation level of
// the line on which the object starts: its members go one level deeper and its closing brace
// at `depth`.
void write_stockpile(const Stockpile& stockpile, JsonStyle style, int depth, std::string& out);

// The members that a catalogue adds to an item object: "name" and, when the catalogue gives one,
// "category" for a listed code (`entry` not null), then "units" when known.
void write_catalog_members(JsonWriter& json, const CatalogEntry* entry,
                           std::optional<std::int64_t> units);

}  // namespace stockrill
