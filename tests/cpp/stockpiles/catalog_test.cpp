/*
 * Tests parse_catalog and load_catalog, which turn a JSON array of item entries into a Catalog
 * looked up by code, and crate_units and unknown_codes, which use such a catalogue. Parse errors
 * are compared as whole strings whose line and column point at the offending value, brace or end
 * of text, so any change to wording or position tracking shows here. The CatalogFile fixture gives
 * each file test a fresh temporary directory and removes it afterwards.
 */
#include "stockpiles/catalog.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stockpiles/totals.hpp"

namespace stockrill {
namespace {

// The shape of the catalogues that players share: more members than we use, some nested.
constexpr std::string_view shared_catalog = R"([
  {"CodeName": "Cloth", "DisplayName": "Basic Materials", "ItemCategory": "Resources",
   "QuantityPerCrate": 100, "FactionVariant": null, "ItemDynamicData": {"Weight": [1.5, 2]}},
  {"ItemCategory": "Small Weapons", "DisplayName": "7.62mm", "CodeName": "RifleAmmo"},
  {"CodeName": "TruckW", "DisplayName": "Dunne Transport", "QuantityPerCrate": 2147483647}
])";

// A failed parse is recorded as a test failure with its message, and an empty catalogue is
// returned so the calling test can go on.
Catalog catalog_of(std::string_view text) {
  std::expected<Catalog, std::string> catalog = parse_catalog(text);
  EXPECT_TRUE(catalog.has_value()) << catalog.error();
  return catalog.value_or(Catalog{});
}

TEST(Catalog, ReadsTheMembersItKnowsAndSkipsTheRest) {
  const Catalog catalog = catalog_of(shared_catalog);
  ASSERT_NE(catalog.find("Cloth"), nullptr);
  EXPECT_EQ(*catalog.find("Cloth"), (CatalogEntry{"Basic Materials", "Resources", 100}));
  ASSERT_NE(catalog.find("RifleAmmo"), nullptr);
  // An entry without QuantityPerCrate has no crate size, and member order within an entry does not
  // matter.
  EXPECT_EQ(*catalog.find("RifleAmmo"), (CatalogEntry{"7.62mm", "Small Weapons", std::nullopt}));
  ASSERT_NE(catalog.find("TruckW"), nullptr);
  // TruckW has no ItemCategory yet parses, and the largest signed 32-bit value is accepted.
  EXPECT_EQ(catalog.find("TruckW")->quantity_per_crate, 2147483647);
  // Lookup needs the exact, case-sensitive code, and an empty code finds nothing.
  EXPECT_EQ(catalog.find("cloth"), nullptr);
  EXPECT_EQ(catalog.find(""), nullptr);
}

TEST(Catalog, EmptyArrayIsAnEmptyCatalog) {
  EXPECT_EQ(catalog_of(" [ ] ").find("Cloth"), nullptr);
}

struct BadCatalog {
  std::string_view text;
  std::string_view error;
};

// A wrong-typed or repeated member is placed at its value (column 15 is the 7), a missing member
// at the entry's opening brace, a repeated code at its second value (column 54), and an early end
// one column past the last character (39 after 38 characters).
const BadCatalog bad_catalogs[] = {
    {"", "line 1 column 1: unexpected end of text, expected a value"},
    {R"({"CodeName": "Cloth"})", "line 1 column 1: expected a JSON array of item entries"},
    {"[\n  \"Cloth\"\n]", "line 2 column 3: an item entry must be a JSON object"},
    {"[{\"CodeName\": \"A\", \"DisplayName\": \"a\"},\n {\"DisplayName\": \"b\"}]",
     "line 2 column 2: item entry without \"CodeName\""},
    {R"([{"CodeName": "A"}])", "line 1 column 2: item entry without \"DisplayName\""},
    {R"([{"CodeName": 7, "DisplayName": "a"}])", "line 1 column 15: \"CodeName\" must be a string"},
    {R"([{"CodeName": "A", "DisplayName": null}])",
     "line 1 column 35: \"DisplayName\" must be a string"},
    {R"([{"CodeName": "A", "DisplayName": "a", "ItemCategory": 3}])",
     "line 1 column 56: \"ItemCategory\" must be a string"},
    {R"([{"CodeName": "A", "CodeName": "B", "DisplayName": "a"}])",
     "line 1 column 32: \"CodeName\" given twice in one entry"},
    {R"([{"CodeName": "A", "DisplayName": "a"}, {"CodeName": "A", "DisplayName": "b"}])",
     "line 1 column 54: the code \"A\" is listed twice"},
    {R"([{"CodeName": "A", "DisplayName": "a",)",
     "line 1 column 39: "
     "unexpected end of text, expected a member name"},
    {R"([{"CodeName": "A", "DisplayName": "a"}] x)",
     "line 1 column 41: unexpected text after the JSON value"},
};

TEST(Catalog, RefusesMalformedCatalogsWithThePlace) {
  for (const BadCatalog& bad : bad_catalogs) {
    const std::expected<Catalog, std::string> catalog = parse_catalog(bad.text);
    ASSERT_FALSE(catalog.has_value()) << bad.text;
    EXPECT_EQ(catalog.error(), bad.error) << bad.text;
  }
}

// Every case puts the value at column 60, so one message covers zero, negatives, -0, fractions,
// 2.0, exponents, values over 2147483647 and non-numbers.
TEST(Catalog, QuantityPerCrateMustBeAPositive32BitInteger) {
  for (const std::string_view value : {"0", "-1", "-0", "1.5", "2.0", "1e2", "2147483648",
                                       "99999999999999999999", "\"20\"", "null", "true", "[20]"}) {
    const std::string text = R"([{"CodeName": "A", "DisplayName": "a", "QuantityPerCrate": )" +
                             std::string(value) + "}]";
    const std::expected<Catalog, std::string> catalog = parse_catalog(text);
    ASSERT_FALSE(catalog.has_value()) << value;
    EXPECT_EQ(catalog.error(),
              "line 1 column 60: \"QuantityPerCrate\" must be a positive integer (1 to "
              "2147483647)")
        << value;
  }
}

TEST(Catalog, CrateUnitsOnlyForCratedItemsOfAKnownCrateSize) {
  const CatalogEntry with_crate{"Basic Materials", std::nullopt, 100};
  const CatalogEntry without_crate{"7.62mm", std::nullopt, std::nullopt};
  // Units are quantity times crate size: 3 crates of 100 give 300, and -2 gives -200. An uncrated
  // item, an entry without a size or a null entry give no value.
  EXPECT_EQ(crate_units({"Cloth", 3, true}, &with_crate), 300);
  EXPECT_EQ(crate_units({"Cloth", -2, true}, &with_crate), -200);
  EXPECT_EQ(crate_units({"Cloth", 3, false}, &with_crate), std::nullopt);
  EXPECT_EQ(crate_units({"RifleAmmo", 3, true}, &without_crate), std::nullopt);
  EXPECT_EQ(crate_units({"Unknown", 3, true}, nullptr), std::nullopt);
  // The largest product fits in 64 bits.
  const CatalogEntry largest{"", std::nullopt, 2147483647};
  // -2147483648 times 2147483647 is about -4.6e18, within the 64-bit range of about ±9.2e18.
  EXPECT_EQ(crate_units({"A", -2147483647 - 1, true}, &largest),
            std::int64_t{-2147483648} * 2147483647);
}

// Of the stockpiles, and of their totals in any grouping, where a code may be in several groups.
TEST(Catalog, UnknownCodesAreListedOnceInOrder) {
  const Catalog catalog = catalog_of(shared_catalog);
  const auto in_hex = [](std::string hex) {
    return std::make_shared<const MapItem>(MapItem{.hex = std::move(hex)});
  };
  const std::vector<Stockpile> stockpiles = {
      {.map_item = in_hex("B"),
       .items = {{"Zeta", 1, false}, {"Cloth", 1, true}, {"Alpha", 2, true}}},
      {.map_item = in_hex("A"), .items = {{"Zeta", 5, true}, {"", 1, false}}},
      {.map_item = in_hex("C")},
  };
  // The list is sorted rather than in first-seen order (Zeta is seen first), repeats are dropped,
  // and the empty code counts as unknown. Cloth is in the catalogue and is left out.
  const std::vector<std::string> unknown = {"", "Alpha", "Zeta"};
  EXPECT_EQ(unknown_codes(catalog, stockpiles), unknown);
  EXPECT_TRUE(unknown_codes(catalog, std::vector<Stockpile>{}).empty());
  for (const std::optional<TotalsGrouping> by :
       {std::optional<TotalsGrouping>{}, std::optional(TotalsGrouping::Hex)}) {
    // The totals give the same list ungrouped and grouped by hex, where Zeta falls in both hex A
    // and hex B.
    EXPECT_EQ(unknown_codes(catalog, compute_totals(stockpiles, by)), unknown);
  }
}

class CatalogFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "stockrill-catalog-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the directory, so the buffer must be
    // writable and the path is taken only after it succeeds.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::filesystem::path directory_;
};

TEST_F(CatalogFile, LoadsAFile) {
  const std::filesystem::path path = directory_ / "items.json";
  std::ofstream(path, std::ios::binary) << shared_catalog;
  const std::expected<Catalog, std::string> catalog = load_catalog(path);
  ASSERT_TRUE(catalog.has_value()) << catalog.error();
  EXPECT_NE(catalog->find("RifleAmmo"), nullptr);
}

TEST_F(CatalogFile, ReportsFilesThatCannotBeRead) {
  EXPECT_EQ(load_catalog(directory_ / "missing.json").error(), "file not found");
  EXPECT_EQ(load_catalog(directory_).error(), "not a regular file");
  // /dev/zero exists but is a device, so it is refused like the directory above.
  EXPECT_EQ(load_catalog("/dev/zero").error(), "not a regular file");
  const std::filesystem::path path = directory_ / "broken.json";
  std::ofstream(path, std::ios::binary) << "[\n{";
  EXPECT_EQ(load_catalog(path).error(),
            "line 2 column 2: unexpected end of text, expected a member name");
}

}  // namespace
}  // namespace stockrill
