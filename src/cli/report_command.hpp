#pragma once

#include <expected>
#include <filesystem>

#include "cli/cli_error.hpp"
#include "cli/parse_command.hpp"
#include "report/report_page.hpp"

namespace stockrill {

struct ReportArgs {
  // The input, the filters and the catalogue; the output options of `parse` are not used.
  ParseArgs selection;
  std::filesystem::path page;
  // --now and --stale-after; `now` is the clock's when the command line is read.
  ReportPageOptions page_options;
};

// Writes the stockpiles of the save that pass the filters as one HTML page to `page`, replacing
// the file at once when it is complete. Nothing is printed on standard output.
std::expected<void, CliError> run_report(const ReportArgs& args);

}  // namespace stockrill
