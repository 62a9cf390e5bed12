/*
 * Turns shared item catalogues, given as JSON text or a file, into a map from item code to entry.
 * The text goes through read_json_text to read_entries, which checks that the root is an array and
 * reads each object member by member into an EntryMembers. Once an object has closed, it checks
 * that the required members are present and that the code is new. Lookups go through find;
 * crate_units and unknown_codes join catalogue entries with stockpile items.
 */
#include "stockpiles/catalog.hpp"

#include <limits>
#include <utility>

#include "format/json_document.hpp"

namespace stockrill {
namespace {

// One entry as read so far; members may come in any order.
struct EntryMembers {
  std::optional<std::string> code;
  // Offset of the "CodeName" value, so that a duplicate code is reported where the code is written
  // and not at the start of its entry.
  std::size_t code_at = 0;
  std::optional<std::string> name;
  std::optional<std::string> category;
  std::optional<std::int32_t> quantity_per_crate;
};

// Bounds of 1 to the int32 maximum make the narrowing cast exact.
std::int32_t read_quantity_per_crate(JsonReader& json) {
  return static_cast<std::int32_t>(
      read_integer_member(json, 1, std::numeric_limits<std::int32_t>::max(),
                          "\"QuantityPerCrate\" must be a positive integer (1 to 2147483647)"));
}

EntryMembers read_entry(JsonReader& json) {
  EntryMembers entry;
  json.begin_object();
  while (const std::optional<std::string> member = json.next_member()) {
    const auto text = [&member](JsonReader& reader) { return read_string_member(reader, *member); };
    if (*member == "CodeName") {
      // Taken before read_once consumes the value, so it points at the value itself.
      entry.code_at = json.offset();
      read_once(json, *member, entry.code, text);
    } else if (*member == "DisplayName") {
      read_once(json, *member, entry.name, text);
    } else if (*member == "ItemCategory") {
      read_once(json, *member, entry.category, text);
    } else if (*member == "QuantityPerCrate") {
      read_once(json, *member, entry.quantity_per_crate, read_quantity_per_crate);
    } else {
      // Unknown members are consumed and dropped, so later members still line up.
      json.skip_value();
    }
  }
  return entry;
}

std::map<std::string, CatalogEntry, std::less<>> read_entries(JsonReader& json) {
  std::map<std::string, CatalogEntry, std::less<>> entries;
  if (json.peek() != JsonKind::Array) {
    JsonReader::fail_at(json.offset(), "expected a JSON array of item entries");
  }
  json.begin_array();
  while (json.next_element()) {
    const std::size_t entry_at = json.offset();
    if (json.peek() != JsonKind::Object) {
      JsonReader::fail_at(entry_at, "an item entry must be a JSON object");
    }
    EntryMembers entry = read_entry(json);
    // Both checks wait until the object has closed, because members may come in any order.
    if (!entry.code) JsonReader::fail_at(entry_at, "item entry without \"CodeName\"");
    if (!entry.name) JsonReader::fail_at(entry_at, "item entry without \"DisplayName\"");
    // try_emplace leaves an existing key untouched, so the first entry for a code stays and the
    // second is reported through added being false.
    const bool added = entries
                           .try_emplace(*entry.code, CatalogEntry{std::move(*entry.name),
                                                                  std::move(entry.category),
                                                                  entry.quantity_per_crate})
                           .second;
    if (!added) {
      JsonReader::fail_at(entry.code_at,
                          "the code " + quoted_name(*entry.code) + " is listed twice");
    }
  }
  json.end_of_text();
  return entries;
}

}  // namespace

Catalog::Catalog(std::map<std::string, CatalogEntry, std::less<>> entries)
    : entries_(std::move(entries)) {}

const CatalogEntry* Catalog::find(std::string_view code) const {
  const auto found = entries_.find(code);
  // The std::less<> comparator lets a string_view be looked up without building a string. The
  // pointer stays valid as long as the catalogue does.
  return found == entries_.end() ? nullptr : &found->second;
}

std::expected<Catalog, std::string> parse_catalog(std::string_view text) {
  return read_json_text(text, [](JsonReader& json) { return Catalog(read_entries(json)); });
}

std::expected<Catalog, std::string> load_catalog(const std::filesystem::path& path) {
  const std::expected<std::string, std::string> text = read_text_file(path);
  if (!text) return std::unexpected(text.error());
  return parse_catalog(*text);
}

std::optional<std::int64_t> crate_units(const StockpileItem& item, const CatalogEntry* entry) {
  // Loose items, codes missing from the catalogue and entries without a crate size all give no
  // value.
  if (!item.crated || entry == nullptr || !entry->quantity_per_crate) return std::nullopt;
  // The quantity is widened before the multiplication, so a large count times a large crate size
  // cannot overflow 32 bits; for example, 3 crates of 100 give 300.
  return std::int64_t{item.quantity} * *entry->quantity_per_crate;
}

std::vector<std::string> unknown_codes(const Catalog& catalog,
                                       const std::vector<Stockpile>& stockpiles) {
  return unknown_codes_among(catalog, stockpiles, &Stockpile::items, &StockpileItem::code);
}

}  // namespace stockrill
