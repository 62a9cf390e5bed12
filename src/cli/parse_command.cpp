#include <string>

#include "cli/command.hpp"
#include "cli/command_options.hpp"
#include "cli/input_output.hpp"
#include "cli/stockpile_selection.hpp"
#include "stockpiles/stockpile_json.hpp"
#include "stockpiles/table_output.hpp"

namespace stockrill {
namespace {

struct ParseArgs {
  SelectionArgs selection;
  OutputForm output;
};

void declare_parse(CLI::App& command, ParseArgs& args) {
  add_stockpile_document_options(command, args.selection, args.output);
  add_filter_options(command, args.selection.filters);
}

// Prints the stockpiles of the save that pass the filters as one JSON document and a newline, or
// as a table, on standard output. Nothing is printed unless the whole document was built.
std::expected<void, CliError> run_parse(const ParseArgs& args) {
  const std::expected<StockpileSelection, CliError> selection = select_stockpiles(args.selection);
  if (!selection) return std::unexpected(selection.error());
  std::string text;
  if (args.output.table) {
    text = write_stockpile_table(selection->stockpiles, *args.output.table, selection->catalog());
  } else {
    text = write_stockpiles(selection->stockpiles, args.output.style, selection->catalog());
    text += '\n';
  }
  return write_output_and_warnings(*selection, text);
}

}  // namespace

extern const Command parse_command{
    "parse", "Parse a .sav file and output stockpiles as JSON (reads from stdin if no file given)",
    declare_command<ParseArgs, declare_parse, run_parse>};

}  // namespace stockrill
