#pragma once

#include <expected>
#include <filesystem>
#include <optional>

#include "cli/cli_error.hpp"
#include "stockpiles/filters.hpp"

namespace stockrill {

struct WatchArgs {
  std::filesystem::path file;
  double poll = 1.0;  // debounce period in seconds
  bool diff = false;
  bool diff_items = false;
  FilterArgs filters;
  // Rewritten after every successful read, with the filters' stockpiles.
  std::optional<std::filesystem::path> report;
};

// Prints the stockpiles of `file` once, then one compact JSON line per settled change of the
// file, until an interrupt (Ctrl-C) ends the run with success. With a report page, each
// successful read also rewrites the page, which then reloads itself in a browser; a page that
// cannot be written is reported as a watch error. A `file` that exists as anything but a regular
// file is refused; standard output that can no longer be written ends the run with that error.
std::expected<void, CliError> run_watch(const WatchArgs& args);

}  // namespace stockrill
