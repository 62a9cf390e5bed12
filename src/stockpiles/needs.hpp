#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/enum_names.hpp"
#include "format/timestamp.hpp"
#include "stockpiles/catalog.hpp"
#include "stockpiles/stockpile.hpp"
#include "stockpiles/targets.hpp"
#include "stockpiles/totals.hpp"

// What the stockpiles lack, or hold too much of, against a regiment's targets.
namespace stockrill {

enum class NeedStatus { Short, Surplus, Met };

inline constexpr std::array need_status_names = std::to_array<std::string_view>({
    "short",
    "surplus",
    "met",
});
static_assert(names_every_enumerator<NeedStatus>(need_status_names, std::identity{},
                                                 NameSpelling::LowerCase));

// One stockpile in a target's scope that lists the target's item.
struct NeedPlace {
  // The stockpile's position in the records measured.
  std::size_t stockpile = 0;
  std::shared_ptr<const MapItem> map_item{};
  std::string name{};
  bool is_reserve = false;
  std::shared_ptr<const std::string> source{};
  // The item's loose and crated quantities here (`stockpiles` is 1).
  ItemTotal held{};
  // Crates opened, when the catalogue gives the crate size.
  std::optional<std::int64_t> units{};
  // What the stockpile holds in the target's unit.
  std::int64_t counted = 0;
  // Seen longer ago than the threshold, or never (no time stamp).
  bool stale = false;
};

// A target's use over a window of the history.
struct NeedUse {
  // In the target's unit per day; absent when the window spans no time.
  std::optional<double> used_per_day{};
  // What is held, at that use; absent when nothing was used.
  std::optional<double> days_left{};
  // What the stockpiles in scope held, in the target's unit, after each reading of the window
  // that saw any of them, each stockpile with what its latest reading saw.
  std::vector<std::pair<std::chrono::sys_seconds, std::int64_t>> held_over_window{};
};

struct Need {
  Target target{};
  // The item's quantities over the stockpiles in scope, and how many of them list it.
  ItemTotal held{};
  std::optional<std::int64_t> units{};
  // What the stockpiles in scope hold in the target's unit, and how much of that comes from
  // stale stockpiles.
  std::int64_t counted = 0;
  std::int64_t stale = 0;
  NeedStatus status = NeedStatus::Met;
  // The minimum less what is held when short, what is held beyond the maximum when surplus;
  // otherwise 0.
  std::int64_t shortfall = 0;
  std::int64_t surplus = 0;
  // Largest holding first; equal ones in the order of the records.
  std::vector<NeedPlace> places{};
  // Absent without a history.
  std::optional<NeedUse> use{};
};

struct Needs {
  Timestamp now{};
  std::chrono::seconds stale_after{};
  // The window of the history that each target's use was measured over; absent without one.
  std::optional<std::chrono::hours> use_window{};
  // Shortfalls first, the largest relative to its minimum first; then surpluses, the largest
  // relative to its maximum first; then the targets that are met. Ties keep the file's order.
  std::vector<Need> needs{};
};

// Measures every target against the records. A stockpile is stale when its time stamp is more
// than `stale_after` (whole seconds) before `now`, or when it has none. `catalog` is the one the
// targets were read with: it gives the crate sizes behind units. Amounts in units beyond the
// 64-bit range, which no real save comes near, count as the largest 64-bit number.
Needs compute_needs(const std::vector<Stockpile>& stockpiles, const Targets& targets,
                    const Catalog* catalog, Timestamp now, std::chrono::seconds stale_after);

// What `held` amounts to in `unit`, with the crate size of `entry` for units; the largest 64-bit
// number when units are unknown or beyond that range.
std::int64_t amount_in_unit(TargetUnit unit, const ItemTotal& held, const CatalogEntry* entry);

// The default threshold of staleness, and the largest accepted (over a century).
inline constexpr double default_stale_after_hours = 48.0;
inline constexpr double max_stale_after_hours = 1e6;

// A threshold given in hours (a fraction allowed), to the nearest second; absent when `hours` is
// not a number from 0 to `max_stale_after_hours`.
std::optional<std::chrono::seconds> stale_after_from_hours(double hours);

// True when any target is short, for a command's failure status.
bool any_short(const Needs& needs);

}  // namespace stockrill
