#include "format/enum_names.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

// The checks are compile-time ones: this file fails to build when one of them goes wrong.
namespace stockrill {
namespace {

enum class Three { A, B, C };
enum class Four : std::uint8_t { A, B, C, D };  // one enumerator added at the end
enum class Form { Csv, Tsv };
struct Holder {
  enum class Kind : std::uint8_t { Guid, LinearColor };
};

using Names3 = std::array<std::string_view, 3>;

static_assert(is_named_enumerator<Three::C>() && !is_named_enumerator<static_cast<Three>(3)>());
static_assert(enumerator_spelling<Three::B>() == "B");
static_assert(enumerator_spelling<Holder::Kind::LinearColor>() == "LinearColor");

static_assert(names_every_enumerator<Three>(Names3{"A", "B", "C"}));
// Counted right but spelt wrong: two names swapped, a name misspelt, or in the wrong case.
static_assert(!names_every_enumerator<Three>(Names3{"B", "A", "C"}));
static_assert(!names_every_enumerator<Three>(Names3{"A", "B", "X"}));
static_assert(!names_every_enumerator<Three>(Names3{"a", "b", "c"}));
// One name short, one entry short or long, one enumerator more than the table has.
static_assert(!names_every_enumerator<Three>(Names3{"A", "B"}));
static_assert(!names_every_enumerator<Three>(std::array<std::string_view, 2>{"A", "B"}));
static_assert(!names_every_enumerator<Three>(std::array<std::string_view, 4>{"A", "B", "C", "D"}));
static_assert(!names_every_enumerator<Four>(Names3{"A", "B", "C"}));

// Lower-case tables compare with the enumerators' letters lowered, and only so.
constexpr std::array form_names = std::to_array<std::string_view>({"csv", "tsv"});
static_assert(names_every_enumerator<Form>(form_names, std::identity{}, NameSpelling::LowerCase));
static_assert(!names_every_enumerator<Form>(form_names));
static_assert(!names_every_enumerator<Form>(std::to_array<std::string_view>({"tsv", "csv"}),
                                            std::identity{}, NameSpelling::LowerCase));

// A table of records, its names picked out by a member.
struct Entry {
  std::string_view name;
  int value;
};
static_assert(names_every_enumerator<Holder::Kind>(
    std::array<Entry, 2>{{{"Guid", 1}, {"LinearColor", 2}}}, &Entry::name));
static_assert(!names_every_enumerator<Holder::Kind>(
    std::array<Entry, 2>{{{"LinearColor", 1}, {"Guid", 2}}}, &Entry::name));

TEST(EnumeratorNamed, FindsTheEnumeratorByItsExactName) {
  EXPECT_EQ(enumerator_named<Form>(form_names, "tsv"), Form::Tsv);
  EXPECT_EQ(enumerator_named<Form>(form_names, "csv"), Form::Csv);
  for (std::string_view text : {"TSV", "", "cs", "csvx", "json"}) {
    EXPECT_EQ(enumerator_named<Form>(form_names, text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace stockrill
