#include "cli/command.hpp"
#include "cli/command_options.hpp"
#include "cli/input_output.hpp"
#include "cli/stockpile_selection.hpp"
#include "format/text_sink.hpp"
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
// as a table, on standard output, as the document is produced. Nothing is printed unless the
// save was read.
std::expected<void, CliError> run_parse(const ParseArgs& args) {
  const std::expected<StockpileSelection, CliError> selection = select_stockpiles(args.selection);
  if (!selection) return std::unexpected(selection.error());
  return write_output_and_warnings(*selection, [&](TextSink& out) {
    if (args.output.table) {
      write_stockpile_table(out, selection->stockpiles, *args.output.table, selection->catalog());
    } else {
      write_stockpiles(out, selection->stockpiles, args.output.style, selection->catalog());
      out.write("\n");
    }
  });
}

}  // namespace

extern const Command parse_command{
    "parse", "Parse a .sav file and output stockpiles as JSON (reads from stdin if no file given)",
    declare_command<ParseArgs, declare_parse, run_parse>};

}  // namespace stockrill
