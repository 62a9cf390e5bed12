#pragma once

#include <expected>
#include <optional>

#include "cli/cli_error.hpp"
#include "cli/parse_command.hpp"
#include "stockpiles/totals.hpp"

namespace stockrill {

struct TotalsArgs {
  // The input, filter and output options, which totals shares with parse.
  ParseArgs options;
  // Absent: one total per item code over all the selected stockpiles.
  std::optional<TotalsGrouping> by;
};

// Prints, per item code, the loose and crated quantities and the number of stockpiles holding it,
// over the stockpiles of the save that pass the filters, as one JSON document and a newline or
// as a table on standard output. Nothing is printed unless the whole document was built.
std::expected<void, CliError> run_totals(const TotalsArgs& args);

}  // namespace stockrill
