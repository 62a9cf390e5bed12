#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "stockpiles/stockpile.hpp"

namespace stockrill {

// What an item catalogue tells about one item code.
struct CatalogEntry {
  // "DisplayName", the name the game shows.
  std::string name{};
  // "ItemCategory", when the catalogue gives one.
  std::optional<std::string> category{};
  // "QuantityPerCrate": the units in one crate, from 1 to 2^31 - 1, when the catalogue gives it.
  std::optional<std::int32_t> quantity_per_crate{};

  friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

// Item names by code, read from the item catalogues that players share: a JSON array of entries
// with "CodeName" and "DisplayName", and optionally "ItemCategory" and "QuantityPerCrate"; other
// members are ignored.
class Catalog {
 public:
  Catalog() = default;
  explicit Catalog(std::map<std::string, CatalogEntry, std::less<>> entries);

  // Null when the catalogue does not list the code.
  const CatalogEntry* find(std::string_view code) const;
  // Every entry, by code.
  const std::map<std::string, CatalogEntry, std::less<>>& entries() const { return entries_; }

 private:
  std::map<std::string, CatalogEntry, std::less<>> entries_;
};

// Reads a catalogue from its JSON text. The error says what is wrong and where, as
// "line {} column {}: {}". An entry without "CodeName" or "DisplayName", a member of the wrong
// type, a "QuantityPerCrate" that is not a positive integer and a code listed twice are errors.
std::expected<Catalog, std::string> parse_catalog(std::string_view text);

// Reads a catalogue file. The error does not name the file; the caller does.
std::expected<Catalog, std::string> load_catalog(const std::filesystem::path& path);

// Units held by a crated item whose entry gives the crate size: the quantity times the crate
// size, which always fits. Absent for loose items and unknown crate sizes.
std::optional<std::int64_t> crate_units(const StockpileItem& item, const CatalogEntry* entry);

// The codes that the catalogue does not list, each once, sorted, of the entries that `items`
// gives of each of `holders`, `code` giving an entry's code.
template <class Holders, class Items, class Code>
std::vector<std::string> unknown_codes_among(const Catalog& catalog, const Holders& holders,
                                             Items items, Code code) {
  std::set<std::string_view> unknown;
  for (const auto& holder : holders) {
    for (const auto& entry : std::invoke(items, holder)) {
      const std::string_view entry_code = std::invoke(code, entry);
      if (catalog.find(entry_code) == nullptr) unknown.insert(entry_code);
    }
  }
  return {unknown.begin(), unknown.end()};
}

// The item codes of the stockpiles that the catalogue does not list, each once, sorted.
std::vector<std::string> unknown_codes(const Catalog& catalog,
                                       const std::vector<Stockpile>& stockpiles);

}  // namespace stockrill
