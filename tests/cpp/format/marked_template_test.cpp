/*
 * Tests the marker template helpers. has_markers_in_order accepts a text only when each marker
 * appears exactly once and in the given order. fill_template copies the text to a sink and calls
 * the matching callback in each marker's place.
 */
#include "format/marked_template.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "format/text_sink.hpp"

namespace stockrill {
namespace {

// The order of these two markers is the order a text must have.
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

// whole_text returns everything written to the sink, and each part's callback writes its string to
// that same sink.
std::string filled(std::string_view text, std::string_view a, std::string_view b) {
  return whole_text([&](TextSink& out) {
    fill_template(out, text, kMarkers, {[&] { out.write(a); }, [&] { out.write(b); }});
  });
}

TEST(MarkedTemplate, PartsTakeTheirMarkersPlaces) {
  // Text written by a part is not searched again for markers, so the marker text given as the
  // second part stays literal.
  EXPECT_EQ(filled("x<!--@a-->y<!--@b-->z", "1", "<!--@b-->"), "x1y<!--@b-->z");
  EXPECT_EQ(filled("<!--@a--><!--@b-->", "", ""), "");
}

}  // namespace
}  // namespace stockrill
