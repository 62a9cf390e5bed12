#pragma once

#include <string>
#include <vector>

#include "format/json_writer.hpp"
#include "format/table_writer.hpp"
#include "format/text_sink.hpp"
#include "history/history.hpp"

namespace stockrill {

// The readings as a JSON array, without a trailing newline: one object per reading,
// {"reading", "read_at", "stockpiles"}, each stockpile {"key", "source", "name", "type",
// "faction", "hex", "coords", "is_reserve", "items"} with items {"code", "quantity", "crated"}.
void write_readings(TextSink& out, const std::vector<Reading>& readings, JsonStyle style);

// One row per item line of each stockpile of each reading (a row with empty item fields for a
// stockpile without items): reading, read_at, key, source, name, type, faction, hex, x, y,
// is_reserve, code, quantity, crated.
void write_readings_table(TextSink& out, const std::vector<Reading>& readings, TableFormat format);

// {"from", "to", "rates"}: the span (null without readings) and one object per row, led by
// "stockpile" (the key) or "hex" when grouped, then "code", "crated", "held", "used",
// "supplied", "used_per_day", "supplied_per_day", "days_left" (null when not known).
void write_rates(TextSink& out, const RateReport& report, RateGrouping by, JsonStyle style);

// The rows of write_rates as a table, its columns in the same order.
void write_rates_table(TextSink& out, const RateReport& report, RateGrouping by,
                       TableFormat format);

}  // namespace stockrill
