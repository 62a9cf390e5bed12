#include "format/marked_template.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace stockrill {
namespace {

constexpr TemplateMarkers<2> kMarkers{"<!--@a-->", "<!--@b-->"};

TEST(MarkedTemplate, EachMarkerMustOccurOnceInOrder) {
  const std::pair<std::string_view, bool> cases[] = {
      {"x<!--@a-->y<!--@b-->z", true},
      {"<!--@a--><!--@b-->", true},
      {"x<!--@a-->y", false},                  // one missing
      {"x<!--@b-->y", false},                  // the other missing
      {"<!--@b--><!--@a-->", false},           // out of order
      {"<!--@a--><!--@b--><!--@a-->", false},  // one twice
      {"<!--@a--><!--@b--><!--@b-->", false},  // the last twice
      {"<!--@a-<!--@b-->", false},             // a marker cut short
      {"", false},
  };
  for (const auto& [text, valid] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(has_markers_in_order(text, kMarkers), valid);
  }
}

TEST(MarkedTemplate, PartsTakeTheirMarkersPlaces) {
  EXPECT_EQ(fill_template("x<!--@a-->y<!--@b-->z", kMarkers, {"1", "<!--@b-->"}), "x1y<!--@b-->z");
  EXPECT_EQ(fill_template("<!--@a--><!--@b-->", kMarkers, {"", ""}), "");
}

}  // namespace
}  // namespace stockrill
