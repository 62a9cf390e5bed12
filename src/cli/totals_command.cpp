#include <optional>
#include <string>

#include "cli/command.hpp"
#include "cli/command_options.hpp"
#include "cli/input_output.hpp"
#include "cli/stockpile_selection.hpp"
#include "format/enum_names.hpp"
#include "format/text_sink.hpp"
#include "stockpiles/table_output.hpp"
#include "stockpiles/totals.hpp"
#include "stockpiles/totals_json.hpp"

namespace stockrill {
namespace {

struct TotalsArgs {
  SelectionArgs selection;
  OutputForm output;
  // Absent: one total per item code over all the selected stockpiles.
  std::optional<TotalsGrouping> by;
};

void declare_totals(CLI::App& command, TotalsArgs& args) {
  add_stockpile_document_options(command, args.selection, args.output);
  command
      .add_option_function<std::string>(
          "--by",
          [&args](const std::string& text) {
            args.by = enumerator_named<TotalsGrouping>(totals_grouping_names, text);
            if (!args.by) {
              throw CLI::ValidationError(
                  "--by", "invalid grouping '" + text + "' (expected hex or stockpile)");
            }
          },
          "Group the totals by hex or by stockpile")
      ->type_name("BY");
  add_filter_options(command, args.selection.filters);
}

// Prints, per item code, the loose and crated quantities and the number of stockpiles holding it,
// over the stockpiles of the save that pass the filters, as one JSON document and a newline or
// as a table on standard output, as the document is produced.
std::expected<void, CliError> run_totals(const TotalsArgs& args) {
  const std::expected<TotalsSelection, CliError> selected = select_totals(args.selection, args.by);
  if (!selected) return std::unexpected(selected.error());
  const Catalog* catalog = selected->selection.catalog();
  return write_output_and_warnings(*selected, [&](TextSink& out) {
    if (args.output.table) {
      write_totals_table(out, selected->totals, *args.output.table, catalog);
    } else {
      write_totals(out, selected->totals, args.output.style, catalog);
      out.write("\n");
    }
  });
}

}  // namespace

extern const Command totals_command{
    "totals",
    "Total the stockpiles' items per item code and output them as JSON (reads from stdin if no "
    "file given)",
    declare_command<TotalsArgs, declare_totals, run_totals>};

}  // namespace stockrill
