#pragma once

#include <string>

#include "format/json_writer.hpp"
#include "format/text_sink.hpp"
#include "stockpiles/catalog.hpp"
#include "stockpiles/totals.hpp"

namespace stockrill {

// The JSON array of the totals, without a trailing newline. Ungrouped: one object per item code,
// {"code", "loose", "crated", "stockpiles"}, in the order of the totals. Grouped: one object per
// group, {"hex": text or null, "items": [...]} or {"stockpile": key, "items": [...]}, holding
// those objects. With a catalogue each object of a listed code goes on with "name", "category"
// when the catalogue gives one, and "units" when it gives the crate size.
void write_totals(TextSink& out, const Totals& totals, JsonStyle style, const Catalog* catalog);
// The same as one string.
std::string write_totals(const Totals& totals, JsonStyle style, const Catalog* catalog);

}  // namespace stockrill
