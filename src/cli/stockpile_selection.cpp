/*
 * Reads the selected input (one file, standard input, or several saves merged), applies the
 * filters and bundles the stockpiles or their totals with the loaded catalogue. Every selection
 * loads the catalogue first through `start_selection`, so a bad catalogue fails before any save is
 * read. `reads_one_save` chooses between the single-read path, which goes through `read_input` and
 * its `SaveFindings`, and the merged path through `read_saves`, which warns and skips a save it
 * cannot read. The warnings about unknown codes and missing pinned map items are written to
 * standard error only after the output has been written in full.
 */
#include "cli/stockpile_selection.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "cli/player_notes.hpp"
#include "cli/standard_streams.hpp"
#include "format/path_text.hpp"
#include "stockpiles/parse.hpp"
#include "stockpiles/save_set.hpp"
#include "stockpiles/totals.hpp"

namespace stockrill {
namespace {

// A person at a terminal who gave no file would otherwise wait on a silent command.
void note_reading_standard_input() {
  // The note is written only when both streams are terminals: piped input needs no note, and a
  // note is pointless when nobody reads standard error.
  if (standard_input_is_terminal() && standard_error_is_terminal()) {
    write_standard_error(player_notes::reading_standard_input);
  }
}

void warn_about_unknown_codes(const StockpileSelection& selection,
                              const std::vector<std::string>& unknown) {
  if (unknown.empty()) return;
  // For the unknown codes `A` and `B`, the line reads "Warning: 2 item codes are not in the
  // catalog PATH and kept without a name: A, B".
  std::string line = "Warning: " + std::to_string(unknown.size()) +
                     (unknown.size() == 1 ? " item code is" : " item codes are") +
                     " not in the catalog " + path_display_text(*selection.catalog_path) +
                     " and kept without a name: ";
  for (std::size_t i = 0; i < unknown.size(); ++i) line += (i == 0 ? "" : ", ") + unknown[i];
  write_standard_error(line + "\n");
}

// `unknown` gives the item codes that the catalogue lacks.
template <class Unknown>
void write_warnings(const StockpileSelection& selection, Unknown unknown) {
  // Without a catalogue, `unknown` is never called, so the lambdas may dereference `catalog()`
  // without a check.
  if (selection.catalog() != nullptr) warn_about_unknown_codes(selection, unknown());
  // This note does not depend on the catalogue and is written whether or not one was given.
  if (!selection.holds_map_item_lists) write_standard_error(player_notes::no_pinned_map_items);
}

}  // namespace

namespace {

// Reads the selected file with `read_file`, or standard input as a stream with `read_stream`; a
// failed read is the command's error, with a note when the input is no save.
template <class T, class ReadFile, class ReadStream>
std::expected<T, CliError> read_input(const InputSelection& selection, SaveFindings& findings,
                                      ReadFile read_file, ReadStream read_stream) {
  std::expected<T, StockpileError> read;
  if (!selection.files.empty()) {
    // Only the first file is read on this path.
    read = read_file(selection.files.front(), &findings);
  } else {
    note_reading_standard_input();
    StandardInput input;
    read = read_stream(input, StandardInput::size_hint(), &findings);
  }
  if (!read) {
    // The extra note is empty unless the reader found that the input does not start like a save.
    return std::unexpected(
        CliError{read.error().to_string(),
                 std::string(findings.lacks_save_magic ? player_notes::not_a_save_file : "")});
  }
  return std::move(*read);
}

}  // namespace

std::expected<Save, CliError> read_input_save(const InputSelection& selection,
                                              SaveFindings& findings) {
  return read_input<Save>(
      selection, findings,
      [](const std::filesystem::path& path, SaveFindings* f) { return read_save_file(path, f); },
      [](ByteSource& source, std::size_t size_hint, SaveFindings* f) {
        return read_save_stream(source, size_hint, f);
      });
}

namespace {

// One file, or standard input, is read alone, as it always was: its records carry no source, and
// a failed read is the command's error.
bool reads_one_save(const InputSelection& input) {
  // More than one file is always merged. A single path is merged only when it is a directory.
  if (input.files.size() > 1) return false;
  std::error_code error;
  // The error_code overload keeps an unreadable path from throwing here; such a path counts as no
  // directory and is read alone, so its reader reports the failure.
  return input.files.empty() || !std::filesystem::is_directory(input.files.front(), error);
}

// The merged records of several saves; a save that cannot be read is left out with a warning.
std::expected<std::vector<Stockpile>, CliError> read_several_saves(const InputSelection& input,
                                                                   bool& holds_map_item_lists) {
  SaveSet set = read_saves(input.files);
  for (const SaveWarning& warning : set.warnings) {
    write_standard_error("Warning: " + warning.text() + "\n");
  }
  // The run fails only when every save failed; otherwise the unreadable saves leave just their
  // warnings.
  if (set.saves_read == 0) return std::unexpected(CliError{"None of the saves could be read"});
  holds_map_item_lists = set.holds_map_item_lists;
  return std::move(set.stockpiles);
}

}  // namespace

std::vector<std::filesystem::path> input_files(const SelectionArgs& args) {
  // A save on standard input may be a file as well (`report -o s.sav < s.sav`); where no
  // /dev/stdin names it (Windows), none is found there.
  std::vector<std::filesystem::path> files = args.input.files.empty()
                                                 ? std::vector<std::filesystem::path>{"/dev/stdin"}
                                                 : expand_save_paths(args.input.files).saves;
  // The catalogue comes after the saves, so it is never overwritten by a command's output either.
  if (args.catalog) files.push_back(*args.catalog);
  return files;
}

std::expected<std::optional<Catalog>, CliError> load_selected_catalog(const SelectionArgs& args) {
  // No `--catalog` is a success with no catalogue, not an error.
  if (!args.catalog) return std::nullopt;
  std::expected<Catalog, std::string> catalog = load_catalog(*args.catalog);
  if (!catalog) {
    return std::unexpected(
        CliError{"Catalog " + path_display_text(*args.catalog) + ": " + catalog.error()});
  }
  return std::move(*catalog);
}

namespace {

// The selection with its catalogue loaded, before any input is read.
std::expected<StockpileSelection, CliError> start_selection(const SelectionArgs& args) {
  std::expected<std::optional<Catalog>, CliError> catalog = load_selected_catalog(args);
  if (!catalog) return std::unexpected(catalog.error());
  // The selection starts with no stockpiles and `holds_map_item_lists` true until a read sets it.
  return StockpileSelection{.loaded_catalog = std::move(*catalog), .catalog_path = args.catalog};
}

}  // namespace

std::expected<StockpileSelection, CliError> select_stockpiles(const SelectionArgs& args) {
  std::expected<StockpileSelection, CliError> selection = start_selection(args);
  if (!selection) return selection;
  if (!reads_one_save(args.input)) {
    std::expected<std::vector<Stockpile>, CliError> merged =
        read_several_saves(args.input, selection->holds_map_item_lists);
    if (!merged) return std::unexpected(merged.error());
    // The filters run over the merged records of all saves together.
    selection->stockpiles = apply_filters(std::move(*merged), args.filters, args.with_items);
    return selection;
  }
  SaveFindings findings;
  std::expected<std::vector<Stockpile>, CliError> stockpiles = read_input<std::vector<Stockpile>>(
      args.input, findings,
      [](const std::filesystem::path& path, SaveFindings* f) { return parse_file(path, f); },
      [](ByteSource& source, std::size_t size_hint, SaveFindings* f) {
        return parse_stream(source, size_hint, f);
      });
  if (!stockpiles) return std::unexpected(stockpiles.error());
  selection->stockpiles = apply_filters(std::move(*stockpiles), args.filters, args.with_items);
  // The findings come from the single read above, so the flag reflects only that save.
  selection->holds_map_item_lists = findings.holds_map_item_lists;
  return selection;
}

std::expected<TotalsSelection, CliError> select_totals(const SelectionArgs& args,
                                                       std::optional<TotalsGrouping> by) {
  // Several saves cannot be tallied while streaming, so they are selected in full first and then
  // totalled.
  if (!reads_one_save(args.input)) {
    std::expected<StockpileSelection, CliError> selection = select_stockpiles(args);
    if (!selection) return std::unexpected(selection.error());
    Totals totals = compute_totals(selection->stockpiles, by);
    // The stockpiles are dropped once totalled, and the warnings for this selection are drawn from
    // the totals instead.
    selection->stockpiles.clear();
    return TotalsSelection{std::move(*selection), std::move(totals)};
  }
  std::expected<StockpileSelection, CliError> selection = start_selection(args);
  if (!selection) return std::unexpected(selection.error());
  // The filters travel inside the query, so each map item is filtered and counted as it is read,
  // and the stockpiles are never held.
  const TotalsQuery query{.filters = args.filters, .with_items = args.with_items, .by = by};
  SaveFindings findings;
  std::expected<Totals, CliError> totals = read_input<Totals>(
      args.input, findings,
      [&query](const std::filesystem::path& path, SaveFindings* f) {
        return total_file(path, query, f);
      },
      [&query](ByteSource& source, std::size_t size_hint, SaveFindings* f) {
        return total_stream(source, size_hint, query, f);
      });
  if (!totals) return std::unexpected(totals.error());
  selection->holds_map_item_lists = findings.holds_map_item_lists;
  return TotalsSelection{std::move(*selection), std::move(*totals)};
}

std::expected<void, CliError> write_output_and_warnings(const StockpileSelection& selection,
                                                        const TextWrite& write) {
  std::expected<void, CliError> written = write_standard_output(write);
  // Warnings follow only a complete write, so after a failed write standard error carries nothing
  // but the command's error.
  if (written) write_selection_warnings(selection);
  return written;
}

std::expected<void, CliError> write_output_and_warnings(const TotalsSelection& selected,
                                                        const TextWrite& write) {
  std::expected<void, CliError> written = write_standard_output(write);
  if (written) {
    // The unknown codes come from the totals, because a TotalsSelection keeps no stockpiles.
    write_warnings(selected.selection, [&selected] {
      return unknown_codes(*selected.selection.catalog(), selected.totals);
    });
  }
  return written;
}

void write_selection_warnings(const StockpileSelection& selection) {
  write_warnings(selection, [&selection] {
    return unknown_codes(*selection.catalog(), selection.stockpiles);
  });
}

}  // namespace stockrill
