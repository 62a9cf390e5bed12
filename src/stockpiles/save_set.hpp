#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "stockpiles/parse.hpp"
#include "stockpiles/stockpile.hpp"

// Several saves read as one picture: the saves of the members of one regiment, each knowing the
// stockpiles its player last saw.
namespace stockrill {

// Why a path among several gave no records: the path's display text and the message, such as
// "File not found: a.sav" (a `StockpileError` text) or "no .sav file in this directory".
struct SaveWarning {
  std::string path{};
  std::string message{};

  // "PATH: message", for a line "Warning: PATH: message".
  std::string text() const { return path + ": " + message; }
  friend bool operator==(const SaveWarning&, const SaveWarning&) = default;
};

// The saves that a list of paths names: each file as given, each directory replaced by the
// regular files directly inside it whose names end in ".sav" (in any letter case), in name order.
struct SavePaths {
  std::vector<std::filesystem::path> saves{};
  // One for each directory that could not be listed or holds no save.
  std::vector<SaveWarning> warnings{};
  // True when more than one path was given or any of them is a directory: the records then
  // carry their sources, however many saves there turn out to be, so that the form of the
  // output does not depend on what a directory holds at the moment.
  bool several = false;
};

// True for a file name that a directory of saves counts: one ending in ".sav", in any letter case.
bool names_a_save(const std::filesystem::path& name);

SavePaths expand_save_paths(std::span<const std::filesystem::path> paths);

// The stockpiles of one save, unfiltered, with the save's path as given or found.
struct SaveReading {
  std::shared_ptr<const std::string> source{};
  std::vector<Stockpile> stockpiles{};
};

// Reads one save as `parse_file` does, of the file kinds given; the source is the path's display
// text. Fills `findings`, when given.
std::expected<SaveReading, StockpileError> read_save_reading(const std::filesystem::path& path,
                                                             SaveFindings* findings = nullptr,
                                                             FileKinds kinds = FileKinds::Any);

// The records of the readings merged by `StockpileKey`. For each key the reading whose records
// of it are newest wins (the newest time stamp among them; a record without one loses to any
// with one; on a tie the later reading, in the order given, wins) and gives all its records of
// that key, in its own order, together at the place where the key first appeared (readings taken
// in order). With `mark_sources` every record carries the source of its reading.
std::vector<Stockpile> merge_readings(std::span<const SaveReading> readings, bool mark_sources);

// What a command over a list of paths reads.
struct SaveSet {
  // Merged, unfiltered, with sources, when the paths were several (`SavePaths::several`);
  // otherwise the records of the one save as `parse_file` gives them.
  std::vector<Stockpile> stockpiles{};
  // One for each directory without a save, then one for each save that could not be read, in
  // the order of the paths. The message of a save is the error that `parse_file` gives.
  std::vector<SaveWarning> warnings{};
  std::size_t saves_read = 0;
  // As `SavePaths::several`: the paths were more than one, or a directory.
  bool several = false;
  // True when any save that was read holds a list of pinned map items.
  bool holds_map_item_lists = false;
};

// Expands the paths, reads every save and merges what could be read. A save that cannot be read
// only adds a warning, so the caller fails when `saves_read` is 0.
SaveSet read_saves(std::span<const std::filesystem::path> paths);

}  // namespace stockrill
