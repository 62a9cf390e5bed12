#include "cli/regiment_needs.hpp"

#include "cli/command_options.hpp"
#include "format/path_text.hpp"
#include "stockpiles/targets.hpp"

namespace stockrill {

CLI::Option* add_targets_option(CLI::App& command, std::optional<std::filesystem::path>& targets) {
  return add_path_option(
      command, "--targets", "TARGETS", targets,
      "The regiment's targets (JSON): per item a minimum and maximum, and a scope");
}

std::expected<Needs, CliError> measure_needs(const StockpileSelection& selection,
                                             const std::filesystem::path& targets, Timestamp now,
                                             double stale_after_hours) {
  const std::expected<Targets, std::string> loaded = load_targets(targets, selection.catalog());
  if (!loaded) {
    return std::unexpected(
        CliError{"Targets " + path_display_text(targets) + ": " + loaded.error()});
  }
  return compute_needs(selection.stockpiles, *loaded, selection.catalog(), now,
                       *stale_after_from_hours(stale_after_hours));
}

}  // namespace stockrill
