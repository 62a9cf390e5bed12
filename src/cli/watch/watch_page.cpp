/*
 * Builds the report page that a watch rewrites. `load` reads the selected catalogue and, when
 * given, the targets once at the start. `write` turns the filtered stockpiles of each read into a
 * page at the report path, with needs only when targets were loaded. The page keeps a reference to
 * the watch's arguments, so they must outlive it.
 */
#include "cli/watch/watch_page.hpp"

#include <utility>

#include "format/path_text.hpp"
#include "format/timestamp.hpp"
#include "report/report_page.hpp"
#include "stockpiles/needs.hpp"

namespace stockrill {
namespace {

// How often an open tab of the page reloads itself.
constexpr int reload_seconds = 5;

}  // namespace

std::expected<WatchPage, CliError> WatchPage::load(const WatchArgs& args) {
  WatchPage page(args);
  // The catalogue comes first because the targets are loaded against it; with no catalogue
  // selected, `catalog()` gives null.
  std::expected<std::optional<Catalog>, CliError> catalog = load_selected_catalog(args.selection);
  if (!catalog) return std::unexpected(catalog.error());
  page.catalog_ = std::move(*catalog);
  if (args.targets) {
    std::expected<Targets, std::string> targets = load_targets(*args.targets, page.catalog());
    if (!targets) {
      return std::unexpected(
          CliError{"Targets " + path_display_text(*args.targets) + ": " + targets.error()});
    }
    page.targets_ = std::move(*targets);
  }
  return page;
}

std::expected<void, std::string> WatchPage::write(const std::vector<Stockpile>& stockpiles,
                                                  std::vector<std::filesystem::path> saves) const {
  // Without a fixed `now`, each write reads the clock again, so ages and needs on the page move on
  // between reads.
  ReportPageOptions options{.now = args_.now.value_or(clock_now()),
                            .stale_after_hours = args_.stale_after_hours};
  if (targets_) {
    options.needs = compute_needs(stockpiles, *targets_, catalog(), options.now,
                                  *stale_after_from_hours(args_.stale_after_hours));
  }
  // The files the page is made from: the saves in order, then the catalogue and the targets files
  // when they are given.
  std::vector<std::filesystem::path> inputs = std::move(saves);
  if (args_.selection.catalog) inputs.push_back(*args_.selection.catalog);
  if (args_.targets) inputs.push_back(*args_.targets);
  return save_report_page(*args_.report, inputs, stockpiles, catalog(), reload_seconds, options);
}

}  // namespace stockrill
