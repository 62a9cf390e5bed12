/*
 * Tests path_text, which renders PathStep lists as dotted text. Root becomes properties[i], Value
 * becomes .value, Element becomes [i] plus an optional suffix, and Name becomes .name with an
 * index when the index is non-zero. Names longer than 64 bytes are cut at a UTF-8 character
 * boundary and end in an ellipsis. Paths longer than 24 steps keep their first 8 and last 16 steps
 * around ".…".
 */
#include "dump/summary_path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stockrill {
namespace {

using K = PathStep::Kind;

// `count` steps into nested values: properties[0], then .value[1], .value[2], ...
std::vector<PathStep> deep_path(std::size_t count) {
  // Value and Element steps are pushed in pairs, and each Element's index is the size at that
  // moment halved. After the root, the first Element gets index 1 (size 3/2) and the next gets 2
  // (size 5/2). resize trims the extra step when count is even.
  std::vector<PathStep> steps{{K::Root, 0}};
  while (steps.size() < count) {
    steps.push_back({K::Value});
    steps.push_back({K::Element, steps.size() / 2});
  }
  steps.resize(count);
  return steps;
}

std::string repeated(std::size_t count, const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}

TEST(SummaryPath, NamesEachKindOfStep) {
  const std::vector<PathStep> steps = {
      {K::Root, 3},         {K::Value}, {K::Element, 2, ".key"}, {K::Name, 0, "Inner"},
      {K::Name, 4, "Slot"}, {K::Value}, {K::Element, 0},         {K::Element, 7, ".value"},
  };
  // A Name step with index 0 prints without brackets ("Inner"), while index 4 gives "Slot[4]".
  EXPECT_EQ(path_text(steps), "properties[3].value[2].key.Inner.Slot[4].value[0][7].value");
}

TEST(SummaryPath, CutsLongNamesAtACharacterBoundary) {
  const std::string name64 = repeated(64, "a");
  // "é" is two bytes; starting at byte 63, it would be split by a cut at 64.
  const std::string accented = repeated(63, "a") + repeated(10, "\xC3\xA9");
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {name64, "properties[0]." + name64},
      {name64 + "b", "properties[0]." + name64 + "\u2026"},
      {accented, "properties[0]." + repeated(63, "a") + "\u2026"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_text({{K::Root, 0}, {K::Name, 0, c.name}}), c.expected) << c.name.size();
  }
}

// A path of up to 24 steps is written whole; a longer one keeps its first 8 and last 16.
TEST(SummaryPath, LeavesOutTheMiddleOfDeepPaths) {
  struct Case {
    std::size_t steps;
    bool elided;
  };
  for (const Case c : {Case{24, false}, Case{25, true}, Case{200, true}}) {
    const std::vector<PathStep> steps = deep_path(c.steps);
    std::string head;
    // Rendering each step on its own gives its fragment of the full text, so concatenating the
    // fragments rebuilds the expected head and tail.
    for (std::size_t i = 0; i < 8; ++i) head += path_text({steps[i]});
    std::string tail;
    for (std::size_t i = steps.size() - 16; i < steps.size(); ++i) tail += path_text({steps[i]});
    const std::string text = path_text(steps);
    if (c.elided) {
      EXPECT_EQ(text, head.append(".\u2026").append(tail)) << c.steps;
    } else {
      EXPECT_EQ(text.find("\u2026"), std::string::npos) << c.steps;
    }
  }
}

}  // namespace
}  // namespace stockrill
