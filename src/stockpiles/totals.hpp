#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/enum_names.hpp"
#include "stockpiles/catalog.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

// The figures of one item code over a set of stockpiles. The sums cannot overflow: that would
// take more than 2^32 item entries.
struct ItemTotal {
  std::string code{};
  // The quantities of the loose entries, and of the crate entries.
  std::int64_t loose = 0;
  std::int64_t crated = 0;
  // How many stockpiles list the code, loose or crated.
  std::int64_t stockpiles = 0;

  friend bool operator==(const ItemTotal&, const ItemTotal&) = default;
};

enum class TotalsGrouping { Hex, Stockpile };

// Indexed by grouping: the value of `totals --by` and the key of a group in the output.
inline constexpr std::array totals_grouping_names =
    std::to_array<std::string_view>({"hex", "stockpile"});
static_assert(names_every_enumerator<TotalsGrouping>(totals_grouping_names, std::identity{},
                                                     NameSpelling::LowerCase));

inline std::string_view totals_grouping_name(TotalsGrouping grouping) {
  return totals_grouping_names[static_cast<std::size_t>(grouping)];
}

struct TotalsGroup {
  // The hex (absent for the stockpiles without one) or the `stockpile_key`; absent when the
  // totals are not grouped.
  std::optional<std::string> key{};
  // Sorted by code, byte by byte.
  std::vector<ItemTotal> items{};

  friend bool operator==(const TotalsGroup&, const TotalsGroup&) = default;
};

struct Totals {
  // Absent: one group over all the stockpiles.
  std::optional<TotalsGrouping> by{};
  // Sorted by key, the absent key first. Every stockpile counts in one group, so a group whose
  // stockpiles hold nothing is kept with no items.
  std::vector<TotalsGroup> groups{};
};

Totals compute_totals(const std::vector<Stockpile>& stockpiles, std::optional<TotalsGrouping> by);

// All the units of the code, crates opened: the loose quantity plus the crated quantity times
// the entry's crate size. Absent when the entry gives no crate size, and in the case, which no
// real save comes near, that the result leaves the 64-bit range.
std::optional<std::int64_t> total_units(const ItemTotal& total, const CatalogEntry* entry);

}  // namespace stockrill
