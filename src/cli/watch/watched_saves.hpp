#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/watch/debouncer.hpp"
#include "stockpiles/save_set.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

// A directory whose entries the watch follows. One that is not `required` (the directory of a
// link's destination, which may lead nowhere yet) may fail to be watched without harm.
struct WatchedDirectory {
  std::filesystem::path path;
  bool required = true;
};

// The saves that a watch's FILE arguments name, each with the last records that could be read
// from it: a file as given, a directory as the saves directly inside it, to which a save that
// appears there later is added. A save that cannot be read keeps its last records.
class WatchedSaves {
 public:
  explicit WatchedSaves(std::span<const std::filesystem::path> arguments);

  // As `SavePaths::several`: the records then carry their sources.
  bool several() const { return several_; }
  // The directories without a save at the start.
  const std::vector<SaveWarning>& warnings() const { return warnings_; }
  std::size_t size() const { return saves_.size(); }

  // The directories not handed out before, each once, that tell of changes to the saves. Those
  // that are required (the files' parents, the directories given) all come at the start.
  std::vector<WatchedDirectory> take_new_directories();

  // The saves that the settled events of a batch tell of a change to, in order, after adding
  // the saves that appeared in a directory given.
  std::vector<std::size_t> changed_by(const std::vector<NotifierEvent>& events);

  // Reads save `index` again (a regular file only); on failure its last records stay and the
  // error says why, as "PATH: message".
  std::expected<void, SaveWarning> read(std::size_t index);

  // The last records of every save; merged with their sources when several.
  std::vector<Stockpile> picture() const;
  // The source of the one save of a watch that is not several (of the first save otherwise);
  // only once a save has been read.
  const std::string& lone_source() const { return saves_.front().source; }
  std::vector<std::filesystem::path> paths() const;

 private:
  struct Save {
    std::filesystem::path path{};
    // The index of the argument that named it.
    std::size_t argument = 0;
    std::string source{};
    // The notifier's paths of the entries whose change is a change of the save: its own, and
    // the one of the file a symbolic link leads to.
    std::vector<std::filesystem::path> event_paths{};
  };
  struct Argument {
    std::filesystem::path path;
    // The directory as the notifier is given it, for an argument that is a directory.
    std::optional<std::filesystem::path> directory;
  };

  void add_save(std::size_t position, std::filesystem::path path, std::size_t argument);
  void add_directory(const std::filesystem::path& directory, bool required);
  void join_new_save(const std::filesystem::path& event_path);

  std::vector<Argument> arguments_;
  std::vector<Save> saves_;
  // In the order of `saves_`; a save never read has no records.
  std::vector<SaveReading> readings_;
  std::vector<WatchedDirectory> directories_;
  std::size_t directories_taken_ = 0;
  std::vector<SaveWarning> warnings_;
  bool several_ = false;
};

}  // namespace stockrill
