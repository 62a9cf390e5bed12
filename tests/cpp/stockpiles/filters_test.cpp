/*
 * Tests the stockpile filters on a fixed sample of five stockpiles. A table of cases checks two
 * things against each expected list of kept names: the per-record predicate `matches`, and
 * `apply_filters` over the whole list, which must also keep the input order. A separate test
 * checks that `apply_filters` moves the records it keeps instead of copying them. `parse_faction`
 * is then checked for the spellings it accepts and the lowered text in its rejection message.
 */
#include "stockpiles/filters.hpp"
#include "support/stockpile_record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace stockrill {
namespace {

// Each stockpile is named so that a selection reads as a list of names.
std::vector<Stockpile> sample() {
  // The records differ one field at a time. The third gives no hex, while the fourth gives an
  // empty one. The fifth's hex differs from the first's only in case. The two reserves hold no
  // items, and one public record holds a Bayonet of quantity 0.
  return {
      record({.type = "Seaport", .faction = Faction::Colonial, .hex = "TerminusHex"},
             {.name = "colonial-public", .items = {{"Bayonet", 3, false}}}),
      record({.type = "Seaport", .faction = Faction::Colonial, .hex = "TerminusHex"},
             {.name = "colonial-reserve", .is_reserve = true}),
      record({.type = "StorageFacility", .faction = Faction::Warden},
             {.name = "warden-public-no-hex", .items = {{"Bayonet", 0, false}}}),
      record({.type = "Undefined", .faction = Faction::Warden, .hex = ""},
             {.name = "warden-reserve-empty-hex", .is_reserve = true}),
      // The type starts with a non-ASCII capital (U+00C9).
      record({.type = "\xc3\x89mporium", .faction = Faction::Warden, .hex = "terminushex"},
             {.name = "warden-public-lower-hex",
              .items = {{"Ammo9mm", 1, true}, {"Bayonet", 2, false}}}),
  };
}

// A case sets the filter arguments and the flag passed as the second argument of both `matches`
// and `apply_filters`. `kept` lists the expected survivors in sample order.
struct FilterCase {
  const char* label;
  FilterArgs args;
  bool with_items;
  std::vector<std::string> kept;
};

// In the same order as `sample()` builds them, so the defaults case also proves nothing is
// reordered.
const std::vector<std::string> everything = {"colonial-public", "colonial-reserve",
                                             "warden-public-no-hex", "warden-reserve-empty-hex",
                                             "warden-public-lower-hex"};

// The cases pin the rules down. Public and reserves together keep nothing. Hex compares exactly,
// so "terminushex" is dropped, and an empty hex keeps only the record whose hex is present and
// empty. Type compares the whole string folding ASCII case only, so "Sea" and "" match nothing and
// the non-ASCII É is matched only by itself. The items flag keeps any record with an item, even
// one of quantity 0.
const FilterCase filter_cases[] = {
    {"defaults", {}, false, everything},
    {"public",
     {.public_ = true},
     false,
     {"colonial-public", "warden-public-no-hex", "warden-public-lower-hex"}},
    {"reserves", {.reserves = true}, false, {"colonial-reserve", "warden-reserve-empty-hex"}},
    {"public and reserves", {.public_ = true, .reserves = true}, false, {}},
    {"colonial", {.faction = Faction::Colonial}, false, {"colonial-public", "colonial-reserve"}},
    {"warden",
     {.faction = Faction::Warden},
     false,
     {"warden-public-no-hex", "warden-reserve-empty-hex", "warden-public-lower-hex"}},
    {"hex is case-sensitive",
     {.hex = "TerminusHex"},
     false,
     {"colonial-public", "colonial-reserve"}},
    {"empty hex selects only present empty hexes",
     {.hex = ""},
     false,
     {"warden-reserve-empty-hex"}},
    {"type ignores ASCII case",
     {.stockpile_type = "sEAPORT"},
     false,
     {"colonial-public", "colonial-reserve"}},
    {"lower-case undefined", {.stockpile_type = "undefined"}, false, {"warden-reserve-empty-hex"}},
    {"empty type", {.stockpile_type = ""}, false, {}},
    {"type with a prefix only", {.stockpile_type = "Sea"}, false, {}},
    {"non-ASCII capital matches only itself",
     {.stockpile_type = "\xc3\x89MPORIUM"},
     false,
     {"warden-public-lower-hex"}},
    {"non-ASCII letter in another case", {.stockpile_type = "\xc3\xa9mporium"}, false, {}},
    {"with items keeps a zero quantity",
     {},
     true,
     {"colonial-public", "warden-public-no-hex", "warden-public-lower-hex"}},
    {"all tests together",
     {.public_ = true, .stockpile_type = "storagefacility", .faction = Faction::Warden},
     true,
     {"warden-public-no-hex"}},
};

// Keeps the records' order, so comparing the result with `kept` checks order as well as
// membership.
std::vector<std::string> names(const std::vector<Stockpile>& stockpiles) {
  std::vector<std::string> result;
  result.reserve(stockpiles.size());
  for (const Stockpile& stockpile : stockpiles) result.push_back(stockpile.name);
  return result;
}

// Each case gets a fresh sample, so no case can see records changed or moved by an earlier one.
TEST(Filters, Table) {
  for (const FilterCase& c : filter_cases) {
    const std::vector<Stockpile> input = sample();
    for (const Stockpile& stockpile : input) {
      // A record must match exactly when its name is listed in `kept`. The label and name in the
      // message show which case and record disagree.
      const bool listed = std::ranges::find(c.kept, stockpile.name) != c.kept.end();
      EXPECT_EQ(matches(c.args, c.with_items, stockpile), listed)
          << c.label << ": " << stockpile.name;
    }
    // `apply_filters` must give the same verdicts as `matches`, in input order.
    EXPECT_EQ(names(apply_filters(input, c.args, c.with_items)), c.kept) << c.label;
  }
}

// Three of the five records are kept here.
TEST(Filters, KeptRecordsAreMovedNotCopied) {
  std::vector<Stockpile> input = sample();
  // The first record is dropped, so the kept ones have to move forward in the list.
  const FilterArgs args{.faction = Faction::Warden};
  // Taken before the move. Moving a vector keeps its buffer, while copying a non-empty one
  // allocates a new buffer, so an equal pointer afterwards shows the kept record was moved.
  const StockpileItem* items = input.back().items.data();

  const std::vector<Stockpile> kept = apply_filters(std::move(input), args, false);

  ASSERT_EQ(names(kept),
            (std::vector<std::string>{"warden-public-no-hex", "warden-reserve-empty-hex",
                                      "warden-public-lower-hex"}));
  // The last record holds two items, so its buffer is real storage and not an empty vector's.
  EXPECT_EQ(kept.back().items.data(), items);
}

// The initial or the full name is accepted, in any ASCII case.
TEST(ParseFaction, Accepted) {
  const std::pair<const char*, Faction> cases[] = {
      {"C", Faction::Colonial},        {"c", Faction::Colonial},    {"COLONIAL", Faction::Colonial},
      {"Colonial", Faction::Colonial}, {"W", Faction::Warden},      {"w", Faction::Warden},
      {"WARDEN", Faction::Warden},     {"warden", Faction::Warden},
  };
  for (const auto& [text, faction] : cases) EXPECT_EQ(parse_faction(text), faction) << text;
}

// The rejected text is quoted lowered, as the ASCII W of the last case shows. Its non-ASCII É is
// kept as it is, and the leading space in " c" is not trimmed. Prefixes ("Col") and longer words
// ("WARDENS") fail, so a whole name must match.
TEST(ParseFaction, RejectedWithTheLoweredText) {
  const std::pair<const char*, const char*> cases[] = {
      {"Col", "invalid faction 'col' (expected C/Colonial or W/Warden)"},
      {" c", "invalid faction ' c' (expected C/Colonial or W/Warden)"},
      {"", "invalid faction '' (expected C/Colonial or W/Warden)"},
      {"WARDENS", "invalid faction 'wardens' (expected C/Colonial or W/Warden)"},
      {"\xc3\x89W", "invalid faction '\xc3\x89w' (expected C/Colonial or W/Warden)"},
  };
  for (const auto& [text, message] : cases) {
    const auto result = parse_faction(text);
    // ASSERT stops the case here, so `error()` is never read from a result that holds a value.
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error(), message);
  }
}

}  // namespace
}  // namespace stockrill
