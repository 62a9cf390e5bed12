#include "stockpiles/catalog.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

#include "format/json_reader.hpp"
#include "format/open_file.hpp"

namespace stockrill {
namespace {

// One entry as read so far; members may come in any order.
struct EntryMembers {
  std::optional<std::string> code;
  std::size_t code_at = 0;
  std::optional<std::string> name;
  std::optional<std::string> category;
  std::optional<std::int32_t> quantity_per_crate;
};

std::string in_quotes(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

std::string read_text(JsonReader& json, std::string_view name) {
  if (json.peek() != JsonKind::String) {
    JsonReader::fail_at(json.offset(), in_quotes(name) + " must be a string");
  }
  return json.read_string();
}

std::int32_t read_quantity_per_crate(JsonReader& json) {
  const std::size_t at = json.offset();
  const auto refuse = [at] {
    JsonReader::fail_at(at, "\"QuantityPerCrate\" must be a positive integer (1 to 2147483647)");
  };
  if (json.peek() != JsonKind::Number) refuse();
  const std::string_view text = json.read_number();
  // A fraction or an exponent stops the conversion before the end of the text.
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 ||
      value > std::numeric_limits<std::int32_t>::max()) {
    refuse();
  }
  return static_cast<std::int32_t>(value);
}

template <typename T, typename Read>
void read_once(JsonReader& json, std::string_view name, std::optional<T>& slot, Read read) {
  if (slot) JsonReader::fail_at(json.offset(), in_quotes(name) + " given twice in one entry");
  slot = read(json);
}

EntryMembers read_entry(JsonReader& json) {
  EntryMembers entry;
  json.begin_object();
  while (const std::optional<std::string> member = json.next_member()) {
    const auto text = [&member](JsonReader& reader) { return read_text(reader, *member); };
    if (*member == "CodeName") {
      entry.code_at = json.offset();
      read_once(json, *member, entry.code, text);
    } else if (*member == "DisplayName") {
      read_once(json, *member, entry.name, text);
    } else if (*member == "ItemCategory") {
      read_once(json, *member, entry.category, text);
    } else if (*member == "QuantityPerCrate") {
      read_once(json, *member, entry.quantity_per_crate, read_quantity_per_crate);
    } else {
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
    if (!entry.code) JsonReader::fail_at(entry_at, "item entry without \"CodeName\"");
    if (!entry.name) JsonReader::fail_at(entry_at, "item entry without \"DisplayName\"");
    const bool added = entries
                           .try_emplace(*entry.code, CatalogEntry{std::move(*entry.name),
                                                                  std::move(entry.category),
                                                                  entry.quantity_per_crate})
                           .second;
    if (!added) {
      JsonReader::fail_at(entry.code_at, "the code " + in_quotes(*entry.code) + " is listed twice");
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
  return found == entries_.end() ? nullptr : &found->second;
}

std::expected<Catalog, std::string> parse_catalog(std::string_view text) {
  try {
    JsonReader json(text);
    return Catalog(read_entries(json));
  } catch (const JsonReadError& error) {
    const TextPosition position = text_position(text, error.offset);
    return std::unexpected("line " + std::to_string(position.line) + " column " +
                           std::to_string(position.column) + ": " + error.message);
  }
}

std::expected<Catalog, std::string> load_catalog(const std::filesystem::path& path) {
  std::error_code status_error;
  if (std::filesystem::status(path, status_error).type() == std::filesystem::file_type::not_found) {
    return std::unexpected("file not found");
  }
  // Only a regular file: a FIFO may never answer, and a device such as /dev/zero never ends.
  std::expected<std::FILE*, std::string> opened = open_for_reading(path, FileKinds::RegularOnly);
  if (!opened) return std::unexpected(opened.error());
  const std::unique_ptr<std::FILE, FileCloser> file(*opened);
  std::string text;
  std::array<char, 65536> block;
  while (const std::size_t count = std::fread(block.data(), 1, block.size(), file.get())) {
    text.append(block.data(), count);
  }
  if (std::ferror(file.get()) != 0) return std::unexpected(std::generic_category().message(errno));
  return parse_catalog(text);
}

std::optional<std::int64_t> crate_units(const StockpileItem& item, const CatalogEntry* entry) {
  if (!item.crated || entry == nullptr || !entry->quantity_per_crate) return std::nullopt;
  return std::int64_t{item.quantity} * *entry->quantity_per_crate;
}

std::vector<std::string> unknown_codes(const Catalog& catalog,
                                       const std::vector<Stockpile>& stockpiles) {
  std::set<std::string_view> unknown;
  for (const Stockpile& stockpile : stockpiles) {
    for (const StockpileItem& item : stockpile.items) {
      if (catalog.find(item.code) == nullptr) unknown.insert(item.code);
    }
  }
  return {unknown.begin(), unknown.end()};
}

}  // namespace stockrill
