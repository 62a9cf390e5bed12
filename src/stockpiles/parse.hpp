#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/open_file.hpp"
#include "reader/byte_source.hpp"
#include "reader/read_save.hpp"
#include "stockpiles/filters.hpp"
#include "stockpiles/stockpile.hpp"
#include "stockpiles/totals.hpp"

namespace stockrill {

// The one error of the parse operations, shared by the command line and the
// Python module.
struct StockpileError {
  enum class Kind {
    FileNotFound,  // detail: the path as the caller gave it, invalid UTF-8 replaced
    Io,            // detail: the platform's description of the error
    ParseError,    // detail: the reader's failure, "at offset {}: {}"
  };
  Kind kind;
  std::string detail;

  // "File not found: {}", "IO error: {}" or "Failed to parse save file: {}".
  std::string to_string() const;
  friend bool operator==(const StockpileError&, const StockpileError&) = default;
};

// What a read learns about its input besides the save, for a front end's hints to a player
// who may have picked the wrong file.
struct SaveFindings {
  // The input has bytes but does not start with "GVAS", as every Unreal Engine save file does.
  bool lacks_save_magic = false;
  // The save was read and holds either list of pinned map items (see `holds_map_item_lists`);
  // filled by the parse operations only.
  bool holds_map_item_lists = false;
};

// Reads a whole save file: the tree that parse_file takes its stockpiles from, with the same
// errors. Fills `findings`, when given, whether the read succeeds or fails. `kinds` says which
// kinds of file are read (see open_for_reading).
std::expected<Save, StockpileError> read_save_file(const std::filesystem::path& path,
                                                   SaveFindings* findings = nullptr,
                                                   FileKinds kinds = FileKinds::Any);

// The same for a save held in memory, read in place: the save borrows `bytes`.
std::expected<Save, StockpileError> read_save_bytes(std::span<const std::uint8_t> bytes,
                                                    SaveFindings* findings = nullptr);

// The same for a save read from a stream (standard input) to its end, `size_hint` bytes long
// when that is known (0 when not).
std::expected<Save, StockpileError> read_save_stream(ByteSource& source, std::size_t size_hint,
                                                     SaveFindings* findings = nullptr);

// The stockpiles of a save that was read, in extraction order, unfiltered. Notes in `findings`,
// when given, whether the save holds either list of pinned map items.
std::vector<Stockpile> save_stockpiles(const Save& save, SaveFindings* findings = nullptr);

// Reads a save file and returns its stockpiles in extraction order, unfiltered. Fills
// `findings`, when given, whether the read succeeds or fails.
std::expected<std::vector<Stockpile>, StockpileError> parse_file(const std::filesystem::path& path,
                                                                 SaveFindings* findings = nullptr,
                                                                 FileKinds kinds = FileKinds::Any);

// The same for a save held in memory; the bytes are read in place, not copied.
std::expected<std::vector<Stockpile>, StockpileError> parse_bytes(
    std::span<const std::uint8_t> bytes, SaveFindings* findings = nullptr);

// The same for a save read from a stream, `size_hint` bytes long when that is known (0 when
// not); only the map item being read is held of it.
std::expected<std::vector<Stockpile>, StockpileError> parse_stream(
    ByteSource& source, std::size_t size_hint, SaveFindings* findings = nullptr);

// What the totals of one save are taken over, and how they are grouped.
struct TotalsQuery {
  FilterArgs filters{};
  bool with_items = false;
  std::optional<TotalsGrouping> by{};
};

// The totals of the stockpiles of a save file that pass the filters, tallied as the save is
// scanned, map item by map item, without keeping the stockpiles: those that
// compute_totals(apply_filters(...)) gives for parse_file's, with the same errors and findings.
std::expected<Totals, StockpileError> total_file(const std::filesystem::path& path,
                                                 const TotalsQuery& query,
                                                 SaveFindings* findings = nullptr);

// The same for a save held in memory.
std::expected<Totals, StockpileError> total_bytes(std::span<const std::uint8_t> bytes,
                                                  const TotalsQuery& query,
                                                  SaveFindings* findings = nullptr);

// The same for a save read from a stream, `size_hint` bytes long when that is known.
std::expected<Totals, StockpileError> total_stream(ByteSource& source, std::size_t size_hint,
                                                   const TotalsQuery& query,
                                                   SaveFindings* findings = nullptr);

}  // namespace stockrill
