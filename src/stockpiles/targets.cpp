/*
 * Reads a targets file, a JSON object holding "format" and "targets", into a list of per-item
 * minimums and optional maximums, and decides which stockpiles a scope covers. The readers nest:
 * read_targets reads the outer object, read_target_list reads the array, read_target reads each
 * object through read_target_members, and read_scope reads the scope. Members are first collected
 * whole into a TargetMembers, so checks that span members do not depend on the order the members
 * come in. One ItemNames is shared across the list. It resolves "code" or "name" against the
 * optional catalogue and builds its name index on the first lookup by name.
 */
#include "stockpiles/targets.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "format/json_document.hpp"

namespace stockrill {
namespace {

// A target as read so far, with where its parts were, for the errors found once it is whole.
struct TargetMembers {
  // Each member stays empty until read, so a check made after the loop can tell an absent member
  // from any value.
  std::optional<std::string> code;
  std::optional<std::string> name;
  // Set by both "code" and "name", so it holds the offset of whichever came last; errors about the
  // item point there.
  std::size_t item_at = 0;
  std::optional<std::int64_t> min;
  std::optional<std::int64_t> max;
  // The offsets below are kept only to place errors found after the whole object is read.
  std::size_t max_at = 0;
  std::optional<TargetUnit> unit;
  std::size_t unit_at = 0;
  std::optional<TargetScope> scope;
};

[[noreturn]] void unknown_member(JsonReader& json, std::string_view name) {
  // Every member name not accepted by a reader ends here, so a misspelt member is an error rather
  // than ignored.
  JsonReader::fail_at(json.offset(), "unknown member " + quoted_name(name));
}

void expect_object(JsonReader& json, std::string_view what) {
  // The kind is checked before begin_object, so the caller's own message is reported, at the
  // value's start.
  if (json.peek() != JsonKind::Object) JsonReader::fail_at(json.offset(), std::string(what));
  json.begin_object();
}

std::int64_t read_amount(JsonReader& json, std::string_view name) {
  // The bounds are inclusive, from 0 to 2^53, which the header keeps exact in any JSON reader.
  return read_integer_member(
      json, 0, max_target_amount,
      quoted_name(name) + " must be a whole number from 0 to " + std::to_string(max_target_amount));
}

TargetUnit read_unit(JsonReader& json) {
  // The offset is taken before the read, so an unknown unit is reported at the start of its value.
  const std::size_t at = json.offset();
  const std::string text = read_string_member(json, "unit");
  const auto found = std::ranges::find(target_unit_names, text);
  if (found == target_unit_names.end()) {
    JsonReader::fail_at(at, "\"unit\" must be \"crates\", \"items\" or \"units\"");
  }
  // The position in target_unit_names is the enumerator; for example "items" at index 1 gives
  // TargetUnit::Items. The header's static_assert keeps the two in step.
  return static_cast<TargetUnit>(found - target_unit_names.begin());
}

Faction read_faction(JsonReader& json) {
  const std::size_t at = json.offset();
  std::expected<Faction, std::string> faction = parse_faction(read_string_member(json, "faction"));
  // The message from parse_faction is passed on, placed at the start of the value.
  if (!faction) JsonReader::fail_at(at, std::move(faction.error()));
  return *faction;
}

TargetScope read_scope(JsonReader& json) {
  const std::size_t at = json.offset();
  expect_object(json, "\"scope\" must be a JSON object");
  TargetScope scope;
  while (const std::optional<std::string> member = json.next_member()) {
    // The lambda captures the member name, so errors from read_string_member name the member being
    // read.
    const auto text = [&member](JsonReader& reader) { return read_string_member(reader, *member); };
    if (*member == "faction") {
      read_once(json, *member, scope.faction, read_faction);
    } else if (*member == "hex") {
      read_once(json, *member, scope.hex, text);
    } else if (*member == "type") {
      read_once(json, *member, scope.type, text);
    } else if (*member == "reserve") {
      read_once(json, *member, scope.reserve, text);
    } else {
      unknown_member(json, *member);
    }
  }
  // This is checked after the loop because "hex" may come after "type" or "reserve"; a scope with
  // "reserve" but no "hex" fails here.
  if ((scope.type || scope.reserve) && !scope.hex) {
    JsonReader::fail_at(at, "a scope with \"type\" or \"reserve\" needs \"hex\"");
  }
  return scope;
}

TargetMembers read_target_members(JsonReader& json) {
  TargetMembers target;
  while (const std::optional<std::string> member = json.next_member()) {
    // Both lambdas are rebuilt for each member so that their messages quote that member's name.
    const auto text = [&member](JsonReader& reader) { return read_string_member(reader, *member); };
    const auto amount = [&member](JsonReader& reader) { return read_amount(reader, *member); };
    if (*member == "code") {
      target.item_at = json.offset();
      read_once(json, *member, target.code, text);
    } else if (*member == "name") {
      target.item_at = json.offset();
      read_once(json, *member, target.name, text);
    } else if (*member == "min") {
      read_once(json, *member, target.min, amount);
    } else if (*member == "max") {
      target.max_at = json.offset();
      read_once(json, *member, target.max, amount);
    } else if (*member == "unit") {
      target.unit_at = json.offset();
      read_once(json, *member, target.unit, read_unit);
    } else if (*member == "scope") {
      read_once(json, *member, target.scope, read_scope);
    } else {
      unknown_member(json, *member);
    }
  }
  return target;
}

bool looks_like_code(std::string_view code) {
  // An empty string is not a code; "Rifle_W2" passes, while "Rifle-W" fails on the '-'.
  return !code.empty() && std::ranges::all_of(code, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Turns what the file names into item codes, checking them against the catalogue when there is
// one.
class ItemNames {
 public:
  explicit ItemNames(const Catalog* catalog) : catalog_(catalog) {}

  // Exactly one of "code" and "name" must be given; having both or neither both fail at the
  // target's start. A name always needs the catalogue. A code is checked against the catalogue
  // when there is one, and otherwise only for its shape.
  std::string code_of(const TargetMembers& target, std::size_t target_at) {
    if (target.code.has_value() == target.name.has_value()) {
      JsonReader::fail_at(target_at, "a target names its item by \"code\" or by \"name\", once");
    }
    if (target.name) return code_named(*target.name, target.item_at);
    if (catalog_ == nullptr) {
      if (!looks_like_code(*target.code)) {
        JsonReader::fail_at(target.item_at, quoted_name(*target.code) +
                                                " is not an item code (letters, digits and '_')");
      }
    } else if (catalog_->find(*target.code) == nullptr) {
      JsonReader::fail_at(target.item_at,
                          "the code " + quoted_name(*target.code) + " is not in the catalog");
    }
    return *target.code;
  }

  // Units count crates opened, which takes the crate size.
  void check_units(const std::string& code, std::size_t unit_at) const {
    // Without a catalogue, or for a code it does not list, the entry is null, so "units" fail just
    // as they do for an entry with no crate size.
    const CatalogEntry* entry = catalog_ != nullptr ? catalog_->find(code) : nullptr;
    if (entry == nullptr || !entry->quantity_per_crate) {
      JsonReader::fail_at(unit_at, "\"units\" need the crate size of " + quoted_name(code) +
                                       " (\"QuantityPerCrate\" in the catalog)");
    }
  }

 private:
  std::string code_named(const std::string& name, std::size_t at) {
    // Names can be resolved only through the catalogue's entries.
    if (catalog_ == nullptr) JsonReader::fail_at(at, "naming an item by \"name\" needs a catalog");
    if (by_name_.empty()) {
      // The index is built on the first lookup by name, so a file that uses only codes never
      // builds it. Keys and values are views into the catalogue's entries, so the catalogue must
      // outlive this object.
      for (const auto& [code, entry] : catalog_->entries()) by_name_.emplace(entry.name, code);
    }
    const auto [first, last] = by_name_.equal_range(name);
    if (first == last)
      JsonReader::fail_at(at, "no item named " + quoted_name(name) + " in the catalog");
    // More than one code under one name is an error, and the message lists every code, separated
    // by ", ".
    if (std::next(first) != last) {
      std::string codes;
      for (auto it = first; it != last; ++it) {
        if (it != first) codes += ", ";
        codes += it->second;
      }
      JsonReader::fail_at(at,
                          "the name " + quoted_name(name) + " is given to several codes: " + codes);
    }
    return std::string(first->second);
  }

  const Catalog* catalog_;
  // Display name to code. It is a multimap, so that duplicate names can be found and reported
  // instead of one of them silently winning.
  std::multimap<std::string_view, std::string_view> by_name_;
};

Target read_target(JsonReader& json, ItemNames& names) {
  // The offset of the target's opening brace is where errors that concern the target as a whole
  // are placed.
  const std::size_t at = json.offset();
  expect_object(json, "a target must be a JSON object");
  TargetMembers members = read_target_members(json);
  // The item is resolved before "min" is checked, so a bad code or name is reported even when
  // "min" is also missing.
  Target target{.code = names.code_of(members, at)};
  if (!members.min) JsonReader::fail_at(at, "a target without \"min\"");
  target.min = *members.min;
  // An equal maximum is allowed: min 5 with max 5 passes, while min 5 with max 3 fails at "max".
  if (members.max && *members.max < target.min) {
    JsonReader::fail_at(members.max_at, "\"max\" is below \"min\"");
  }
  target.max = members.max;
  // Without "unit", amounts count crates.
  target.unit = members.unit.value_or(TargetUnit::Crates);
  // This check waits until the code is known, because the crate size is looked up by code.
  if (target.unit == TargetUnit::Units) names.check_units(target.code, members.unit_at);
  target.scope = members.scope.value_or(TargetScope{});
  return target;
}

std::vector<Target> read_target_list(JsonReader& json, const Catalog* catalog) {
  // The kind is checked up front, so a non-array gets this message instead of a generic one.
  if (json.peek() != JsonKind::Array) {
    JsonReader::fail_at(json.offset(), "\"targets\" must be a JSON array");
  }
  ItemNames names(catalog);
  std::vector<Target> targets;
  json.begin_array();
  while (json.next_element()) {
    const std::size_t at = json.offset();
    // The limit is checked before each element is read, so a list with one element too many fails
    // at that element's start, before any of its work is done.
    if (targets.size() == max_targets) {
      JsonReader::fail_at(at, "more than " + std::to_string(max_targets) + " targets");
    }
    Target target = read_target(json, names);
    // Targets are equal only when both code and scope match; unit and amounts play no part. Two
    // targets for "RifleW" with no scope fail, but one with a "hex" scope and one without do not.
    // The scan is linear per target, bounded by max_targets.
    const bool repeated = std::ranges::any_of(targets, [&target](const Target& other) {
      return other.code == target.code && other.scope == target.scope;
    });
    if (repeated) {
      JsonReader::fail_at(at,
                          "a second target for " + quoted_name(target.code) + " in the same scope");
    }
    targets.push_back(std::move(target));
  }
  return targets;
}

Targets read_targets(JsonReader& json, const Catalog* catalog) {
  const std::size_t at = json.offset();
  expect_object(json, "expected a JSON object with \"format\" and \"targets\"");
  std::optional<std::int64_t> format;
  std::optional<std::vector<Target>> targets;
  while (const std::optional<std::string> member = json.next_member()) {
    if (*member == "format") {
      const std::size_t format_at = json.offset();
      // Any non-negative integer reads, so that a wrong version gets the "unsupported" message
      // with its number.
      read_once(json, *member, format, [](JsonReader& reader) {
        return read_integer_member(reader, 0, std::numeric_limits<std::int64_t>::max(),
                                   "\"format\" must be a whole number");
      });
      // The version is checked where "format" is read, so when it comes before "targets" a wrong
      // version fails before any target is read.
      if (*format != targets_format) {
        JsonReader::fail_at(format_at, "unsupported \"format\" " + std::to_string(*format) +
                                           " (this version reads " +
                                           std::to_string(targets_format) + ")");
      }
    } else if (*member == "targets") {
      read_once(json, *member, targets,
                [catalog](JsonReader& reader) { return read_target_list(reader, catalog); });
    } else {
      unknown_member(json, *member);
    }
  }
  // Both members are required, and the error for a missing one points at the opening brace.
  if (!format) JsonReader::fail_at(at, "missing \"format\"");
  if (!targets) JsonReader::fail_at(at, "missing \"targets\"");
  json.end_of_text();
  return Targets{std::move(*targets)};
}

}  // namespace

bool TargetScope::contains(const Stockpile& stockpile) const {
  // A "type" without "reserve" selects the public stockpile, and a "reserve" selects reserves. The
  // reserve's own name is then compared exactly, after the filter.
  const FilterArgs filter{.public_ = type && !reserve,
                          .reserves = reserve.has_value(),
                          .hex = hex,
                          .stockpile_type = type,
                          .faction = faction};
  return matches(filter, false, stockpile) && (!reserve || stockpile.name == *reserve);
}

std::expected<Targets, std::string> parse_targets(std::string_view text, const Catalog* catalog) {
  // Errors raised by the readers come back as the error value, positioned as the header describes.
  return read_json_text(text, [catalog](JsonReader& json) { return read_targets(json, catalog); });
}

std::expected<Targets, std::string> load_targets(const std::filesystem::path& path,
                                                 const Catalog* catalog) {
  const std::expected<std::string, std::string> text = read_text_file(path);
  // A file-reading error is returned unchanged; no target is parsed.
  if (!text) return std::unexpected(text.error());
  return parse_targets(*text, catalog);
}

}  // namespace stockrill
