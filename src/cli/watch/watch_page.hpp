#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_error.hpp"
#include "cli/watch/watch.hpp"
#include "stockpiles/catalog.hpp"
#include "stockpiles/stockpile.hpp"
#include "stockpiles/targets.hpp"

namespace stockrill {

// The report page that a watch rewrites after every read, with the catalogue that names its
// items and the regiment's targets, whose needs it shows.
class WatchPage {
 public:
  // Loads the catalogue and the targets of `args`, which names the page; the error names the
  // file that is wrong.
  static std::expected<WatchPage, CliError> load(const WatchArgs& args);

  // Replaces the page with the stockpiles of a read and the needs they leave, counted from the
  // time given or the clock's now; the page never replaces a save, the catalogue or the targets.
  // The error is a description for a "Watch error:" line.
  std::expected<void, std::string> write(const std::vector<Stockpile>& stockpiles,
                                         std::vector<std::filesystem::path> saves) const;

 private:
  explicit WatchPage(const WatchArgs& args) : args_(args) {}
  const Catalog* catalog() const { return catalog_ ? &*catalog_ : nullptr; }

  const WatchArgs& args_;
  std::optional<Catalog> catalog_{};
  std::optional<Targets> targets_{};
};

}  // namespace stockrill
