/*
 * Keeps the saves that a watch reads and the directories whose events tell of them. The
 * constructor turns each argument into either one save, watched through its parent, or a directory
 * whose saves are listed at the start. `changed_by` maps a batch of settled events to save
 * indices, after joining saves that appeared in a directory argument. `read` refreshes one save's
 * records and `picture` combines them. `saves_` and `readings_` stay index-aligned, and saves are
 * grouped by the argument that named them.
 */
#include "cli/watch/watched_saves.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "cli/watch/watch_target.hpp"
#include "format/path_text.hpp"
#include "stockpiles/parse.hpp"

namespace stockrill {
namespace {

namespace fs = std::filesystem;

// The file that a save which is a symbolic link leads to, through every link: the game writes
// there, and only that file's directory hears of it. Absent for a save that is no link.
std::optional<fs::path> link_destination(const fs::path& file) {
  std::error_code error;
  // A failed check leaves `error` set and returns false, so a missing file counts as no link.
  if (!fs::is_symlink(file, error)) return std::nullopt;
  // Every link in the chain is resolved; trailing parts that do not exist yet are kept as written,
  // so a destination not yet created still has a directory.
  fs::path destination = fs::weakly_canonical(file, error);
  if (error) return std::nullopt;
  return destination;
}

// The path of the notifier's events for `file`: its directory joined with its name, or the
// directory itself for a path without a final name.
fs::path event_path(const fs::path& file) {
  const std::optional<fs::path> name = final_name(file);
  // Spelt as the notifier reports entries under a watched directory: "a/./b/" gives "a" joined
  // with "b".
  return name ? watch_target(file) / *name : watch_target(file);
}

bool names_a_directory(const fs::path& path) {
  // An error counts as not a directory, so a missing path is watched as a file that may appear.
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

WatchedSaves::WatchedSaves(std::span<const fs::path> arguments) {
  several_ = arguments.size() > 1;
  for (const fs::path& given : arguments) {
    // The index this argument takes in `arguments_`, stored on each of its saves.
    const std::size_t argument = arguments_.size();
    if (!names_a_directory(given)) {
      arguments_.push_back({given, std::nullopt});
      add_directory(watch_target(given), true);
      add_save(saves_.size(), given, argument);
      continue;
    }
    several_ = true;
    // Spelt as events name their parent, so `join_new_save` can compare native strings.
    arguments_.push_back({given, directory_path(given)});
    add_directory(*arguments_.back().directory, true);
    SavePaths expanded = expand_save_paths(std::span(&given, 1));
    for (SaveWarning& warning : expanded.warnings) warnings_.push_back(std::move(warning));
    for (fs::path& save : expanded.saves) add_save(saves_.size(), std::move(save), argument);
  }
}

void WatchedSaves::add_directory(const fs::path& directory, bool required) {
  const bool known = std::ranges::any_of(directories_, [&](const WatchedDirectory& watched) {
    // Compared by native spelling only, so "a" and "a/" would count as two directories.
    return watched.path.native() == directory.native();
  });
  // A directory already present keeps the `required` flag of its first addition.
  if (!known) directories_.push_back({directory, required});
}

void WatchedSaves::add_save(std::size_t position, fs::path path, std::size_t argument) {
  Save save{.path = std::move(path), .argument = argument};
  save.source = path_display_text(save.path);
  save.event_paths.push_back(event_path(save.path));
  // A link save also hears of changes through its destination's directory, which may fail to be
  // watched.
  if (const std::optional<fs::path> destination = link_destination(save.path)) {
    add_directory(watch_target(*destination), false);
    save.event_paths.push_back(event_path(*destination));
  }
  const auto offset = static_cast<std::ptrdiff_t>(position);
  // `readings_` gets an empty reading at the same index, so the two vectors stay aligned.
  saves_.insert(saves_.begin() + offset, std::move(save));
  readings_.insert(readings_.begin() + offset, SaveReading{});
}

std::vector<WatchedDirectory> WatchedSaves::take_new_directories() {
  // Only directories added since the last call, so each is handed to the notifier once.
  std::vector<WatchedDirectory> taken(
      directories_.begin() + static_cast<std::ptrdiff_t>(directories_taken_), directories_.end());
  directories_taken_ = directories_.size();
  return taken;
}

// A save that appeared in a directory given takes its place in name order among the saves of
// that directory.
void WatchedSaves::join_new_save(const fs::path& event_path) {
  if (!event_path.has_filename() || !names_a_save(event_path.filename())) return;
  std::error_code error;
  if (!fs::is_regular_file(event_path, error)) return;
  // Each directory argument whose spelling equals the event's parent gets the save, so a directory
  // given twice gets it under both arguments.
  for (std::size_t argument = 0; argument < arguments_.size(); ++argument) {
    const std::optional<fs::path>& directory = arguments_[argument].directory;
    if (!directory || event_path.parent_path().native() != directory->native()) continue;
    // Saves run in ascending argument order, so first..last is this argument's group; when the
    // group is empty, first is where it would start.
    const auto first =
        std::ranges::find_if(saves_, [&](const Save& save) { return save.argument >= argument; });
    const auto last = std::find_if(first, saves_.end(),
                                   [&](const Save& save) { return save.argument > argument; });
    const fs::path name = event_path.filename();
    if (std::any_of(first, last, [&](const Save& save) { return save.path.filename() == name; })) {
      continue;
    }
    // Before the first save whose name sorts after it, else at the group's end: among b and d, a
    // new c goes between them.
    const auto place =
        std::find_if(first, last, [&](const Save& save) { return name < save.path.filename(); });
    add_save(static_cast<std::size_t>(std::distance(saves_.begin(), place)),
             arguments_[argument].path / name, argument);
  }
}

std::vector<std::size_t> WatchedSaves::changed_by(const std::vector<NotifierEvent>& events) {
  for (const NotifierEvent& event : events) {
    // Joining first lets a save that just appeared count as changed by the same event.
    if (event.kind == EventKind::Settled) join_new_save(event.path);
  }
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < saves_.size(); ++i) {
    const bool named = std::ranges::any_of(events, [&](const NotifierEvent& event) {
      // A save changed when a settled event's path equals one of its event paths exactly.
      return event.kind == EventKind::Settled &&
             std::ranges::any_of(saves_[i].event_paths, [&](const fs::path& path) {
               return path.native() == event.path.native();
             });
    });
    if (named) changed.push_back(i);
  }
  return changed;
}

std::expected<void, SaveWarning> WatchedSaves::read(std::size_t index) {
  std::expected<SaveReading, StockpileError> reading =
      read_save_reading(saves_[index].path, nullptr, FileKinds::RegularOnly);
  // `readings_[index]` is untouched here, so `picture` keeps the save's last records.
  if (!reading)
    return std::unexpected(SaveWarning{saves_[index].source, reading.error().to_string()});
  readings_[index] = std::move(*reading);
  return {};
}

std::vector<Stockpile> WatchedSaves::picture() const {
  // Several saves: their readings are merged, with their sources.
  if (several_) return merge_readings(readings_, true);
  // One file alone: its records are returned as read, without sources.
  return readings_.front().stockpiles;
}

std::vector<fs::path> WatchedSaves::paths() const {
  std::vector<fs::path> paths;
  paths.reserve(saves_.size());
  for (const Save& save : saves_) paths.push_back(save.path);
  return paths;
}

}  // namespace stockrill
