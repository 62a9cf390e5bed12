#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stockpiles/catalog.hpp"
#include "stockpiles/filters.hpp"
#include "stockpiles/stockpile.hpp"

// What a regiment wants to hold: per item, a minimum and perhaps a maximum, over all stockpiles
// or a part of them. Read from a JSON file (docs/needs.md describes it).
namespace stockrill {

// What a target's amounts count: the crated entries of the item, its loose entries, or all its
// units with the crates opened (which needs the crate size from the catalogue).
enum class TargetUnit { Crates, Items, Units };

inline constexpr std::array target_unit_names = std::to_array<std::string_view>({
    "crates",
    "items",
    "units",
});
static_assert(names_every_enumerator<TargetUnit>(target_unit_names, std::identity{},
                                                 NameSpelling::LowerCase));

// The stockpiles a target counts: every field that is set must match. `type` and `reserve` are
// only given with `hex`: `reserve` names one reserve stockpile, `type` the map item (compared
// ignoring ASCII case); `type` without `reserve` means the map item's public stockpile.
struct TargetScope {
  std::optional<Faction> faction{};
  std::optional<std::string> hex{};
  std::optional<std::string> type{};
  std::optional<std::string> reserve{};

  bool contains(const Stockpile& stockpile) const;
  friend bool operator==(const TargetScope&, const TargetScope&) = default;
};

struct Target {
  std::string code{};
  TargetScope scope{};
  TargetUnit unit = TargetUnit::Crates;
  std::int64_t min = 0;
  std::optional<std::int64_t> max{};

  friend bool operator==(const Target&, const Target&) = default;
};

// In the order of the file.
struct Targets {
  std::vector<Target> targets{};
};

// The one version of the file that this reader knows.
inline constexpr std::int64_t targets_format = 1;
// Bounds that keep a hostile file's work in proportion: targets per file, and the amounts, which
// stay exact in any JSON reader.
inline constexpr std::size_t max_targets = 10000;
inline constexpr std::int64_t max_target_amount = std::int64_t{1} << 53;

// Reads targets from their JSON text. An item is named by "code" or, with a catalogue, by "name"
// (its "DisplayName"). With a catalogue a code it does not list is an error, and so are "units"
// for an item without a crate size; without one a code must be ASCII letters, digits and '_', as
// every item code is, and neither names nor "units" can be used. The error says what is wrong and
// where, as "line {} column {}: {}".
std::expected<Targets, std::string> parse_targets(std::string_view text, const Catalog* catalog);

// Reads a targets file. The error does not name the file; the caller does.
std::expected<Targets, std::string> load_targets(const std::filesystem::path& path,
                                                 const Catalog* catalog);

}  // namespace stockrill
