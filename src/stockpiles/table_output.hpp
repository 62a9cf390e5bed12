#pragma once

#include <string>
#include <vector>

#include "format/table_writer.hpp"
#include "format/text_sink.hpp"
#include "stockpiles/catalog.hpp"
#include "stockpiles/needs.hpp"
#include "stockpiles/stockpile.hpp"
#include "stockpiles/totals.hpp"

// The tables that `parse` and `totals` write for spreadsheets: a header row, then one row per
// item. With a catalogue, three columns follow the item's: its name, its category and its units
// (empty where the catalogue does not tell).
namespace stockrill {

// Columns name, type, faction, hex, x, y, is_reserve, timestamp, code, quantity, crated, and with
// a catalogue item_name, category, units (for crated items: quantity times the crate size), and
// source when the records carry their saves (merged from several). A stockpile without items has
// one row with empty item columns, so that it shows in the sheet.
void write_stockpile_table(TextSink& out, const std::vector<Stockpile>& stockpiles,
                           TableFormat format, const Catalog* catalog);

// Columns code, loose, crated, stockpiles, and with a catalogue name, category, units (all units,
// crates opened). Grouped totals start each row with the group's hex or stockpile; a group without
// items has one row with empty item columns.
void write_totals_table(TextSink& out, const Totals& totals, TableFormat format,
                        const Catalog* catalog);

// One row per target and stockpile holding its item, a target held nowhere in one row with empty
// stockpile columns. Columns code, with a catalogue name and category, unit, min, max,
// scope_faction, scope_hex, scope_type, scope_reserve, status, shortfall, surplus, held, stale,
// loose, crated, with a catalogue units; then stockpile_name, stockpile_type, stockpile_faction,
// stockpile_hex, is_reserve, timestamp, stockpile_stale, stockpile_held, stockpile_loose,
// stockpile_crated, with a catalogue stockpile_units; and source when the records carry their
// saves. The figures are those of the needs document.
void write_needs_table(TextSink& out, const Needs& needs, TableFormat format,
                       const Catalog* catalog);

// Each table as one string.
std::string write_stockpile_table(const std::vector<Stockpile>& stockpiles, TableFormat format,
                                  const Catalog* catalog);
std::string write_totals_table(const Totals& totals, TableFormat format, const Catalog* catalog);
std::string write_needs_table(const Needs& needs, TableFormat format, const Catalog* catalog);

}  // namespace stockrill
