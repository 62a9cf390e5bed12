#pragma once

#include <expected>
#include <filesystem>
#include <optional>

#include "cli/cli_error.hpp"
#include "cli/stockpile_selection.hpp"
#include "format/timestamp.hpp"
#include "stockpiles/needs.hpp"

namespace stockrill {

struct WatchArgs {
  // The saves (files, and directories that stand for the saves directly inside them) and the
  // filters; the filters are applied with `with_items` false.
  SelectionArgs selection;
  double poll = 1.0;  // debounce period in seconds
  bool diff = false;
  bool diff_items = false;
  // Rewritten after every successful read, with the filters' stockpiles.
  std::optional<std::filesystem::path> report;
  // The page's regiment targets, whose needs it shows, and the now and threshold that its ages
  // and the needs count with; absent `now`: the clock's at each read.
  std::optional<std::filesystem::path> targets;
  std::optional<Timestamp> now;
  double stale_after_hours = default_stale_after_hours;
  // Records every read into this history.
  std::optional<std::filesystem::path> history;
};

// Prints the stockpiles of the saves once, then one compact JSON line per settled change of a
// save, until an interrupt (Ctrl-C) ends the run with success. One file is read alone; several
// saves, or a directory of them, are merged, each save keeping its last records while it cannot
// be read (a "Watch error:" line says why), and a save that appears in a directory given joins.
// With a history, each successful read is recorded as a reading of the saves' records (one that
// cannot be, a full disk say, is a watch error); a history that cannot be opened ends the run
// before anything is printed. With a report page, each successful read also rewrites the page,
// which then reloads itself in a browser; a page that cannot be written is reported as a watch
// error. A file given that exists as anything but a regular file or a directory is refused;
// standard output that can no longer be written ends the run with that error.
std::expected<void, CliError> run_watch(const WatchArgs& args);

}  // namespace stockrill
