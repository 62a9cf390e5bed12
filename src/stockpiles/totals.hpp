#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Totals taken one stockpile at a time, so that the stockpiles need not be kept.
class TotalsTally {
 public:
  explicit TotalsTally(std::optional<TotalsGrouping> by);

  void add(const Stockpile& stockpile);
  // Adds the stockpiles that `other`, of the same grouping, tallied: none of them is one of this
  // tally's.
  void merge(TotalsTally&& other);
  Totals finish() &&;

 private:
  // The figures of one code in one group; `counted` numbers the last stockpile counted, so that a
  // code listed twice in one stockpile counts it once (0 for none).
  struct CodeTally {
    std::int64_t loose = 0;
    std::int64_t crated = 0;
    std::int64_t stockpiles = 0;
    std::uint64_t counted = 0;
  };
  struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view code) const {
      return std::hash<std::string_view>{}(code);
    }
  };
  // Tallied in a hash table, which a save's few hundred codes keep small, then sorted by code.
  using GroupTally = std::unordered_map<std::string, CodeTally, CodeHash, std::equal_to<>>;

  GroupTally& group_of(const Stockpile& stockpile);

  std::optional<TotalsGrouping> by_;
  // By key, the absent key first.
  std::map<std::optional<std::string>, GroupTally, std::less<>> groups_;
  std::uint64_t added_ = 0;
};

Totals compute_totals(const std::vector<Stockpile>& stockpiles, std::optional<TotalsGrouping> by);

// The item codes of the totals that the catalogue does not list, each once, sorted: those that
// unknown_codes gives for the stockpiles totalled.
std::vector<std::string> unknown_codes(const Catalog& catalog, const Totals& totals);

// All the units of the code, crates opened: the loose quantity plus the crated quantity times
// the entry's crate size. Absent when the entry gives no crate size, and in the case, which no
// real save comes near, that the result leaves the 64-bit range.
std::optional<std::int64_t> total_units(const ItemTotal& total, const CatalogEntry* entry);

}  // namespace stockrill
