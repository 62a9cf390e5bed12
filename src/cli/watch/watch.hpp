#pragma once

#include <expected>
#include <filesystem>

#include "cli/cli_error.hpp"
#include "stockpiles/filters.hpp"

namespace stockrill {

struct WatchArgs {
  std::filesystem::path file;
  double poll = 1.0;  // debounce period in seconds
  bool diff = false;
  bool diff_items = false;
  FilterArgs filters;
};

// Prints the stockpiles of `file` once, then one compact JSON line per settled
// change of the file, until an interrupt (Ctrl-C) ends the run with success. A `file` that
// exists as anything but a regular file is refused; standard output that can no longer be
// written ends the run with that error.
std::expected<void, CliError> run_watch(const WatchArgs& args);

}  // namespace stockrill
