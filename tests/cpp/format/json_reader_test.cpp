/*
 * Tests JsonReader. skip_document reads one value and then requires the end of the text, and
 * error_of captures the JsonReadError this throws. Tables of accepted and refused texts pin each
 * error's byte offset and message. Other tests cover the nesting bound, string escape decoding,
 * reading an object member by member with peek, and text_position, which counts lines and
 * characters rather than bytes.
 */
#include "format/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace stockrill {
namespace {

// Reads any JSON value to its end, as the catalogue's skipping of unknown members does.
void skip_document(std::string_view text) {
  JsonReader json(text);
  json.skip_value();
  json.end_of_text();
}

// An accepted text records a failure and returns a default error, so the offset and message checks
// that follow also fail.
JsonReadError error_of(std::string_view text) {
  try {
    skip_document(text);
  } catch (const JsonReadError& error) {
    return error;
  }
  ADD_FAILURE() << "accepted: " << text;
  return {};
}

TEST(JsonReader, AcceptsEveryKindOfValue) {
  for (const std::string_view text : {
           R"({"a": [1, -0, 2.5e+3, 1E-2, true, false, null], "b": {}, "c": [], "": ""})",
           "\xEF\xBB\xBF[1]",
           " \t\r\n\"x\" \n",
           "0",
       }) {
    EXPECT_NO_THROW(skip_document(text)) << text;
  }
}

struct BadText {
  std::string_view text;
  std::size_t offset;
  std::string_view message;
};

// Offsets point at the offending token. In "[1,]" it is the ']' at 3. In "[01]" the number ends
// after the 0, so the 1 at 2 is unexpected. A malformed number like "[1.]" reports where the
// number starts, at 1.
const BadText bad_texts[] = {
    {"", 0, "unexpected end of text, expected a value"},
    {"[1,]", 3, "expected a value"},
    {"[1 2]", 3, "expected ',' or ']'"},
    {"[1", 2, "unexpected end of text, expected ',' or ']'"},
    {R"({"a":1,})", 7, "expected a member name (a string)"},
    {R"({"a" 1})", 5, "expected ':' after the member name"},
    {R"({"a":1 "b":2})", 7, "expected ',' or '}'"},
    {"{'a':1}", 1, "expected a member name (a string)"},
    {"[01]", 2, "expected ',' or ']'"},
    {"[1.]", 1, "invalid number"},
    {"-", 0, "invalid number"},
    {"[tru]", 1, "expected a value"},
    {"[NaN]", 1, "expected a value"},
    {"// note\n[]", 0, "expected a value"},
    {"[] []", 3, "unexpected text after the JSON value"},
    {"\"abc", 0, "unterminated string"},
    {"\"a\tb\"", 2, "control character in a string (it must be escaped)"},
    {R"("\x")", 1, "invalid escape in a string"},
    {R"("\u12G4")", 1, R"(invalid \u escape)"},
    {R"("\uD800")", 1, R"(unpaired surrogate in a \u escape)"},
    {R"("\uDC00\uD800")", 1, R"(unpaired surrogate in a \u escape)"},
    {R"("\uD800\u0041")", 1, R"(unpaired surrogate in a \u escape)"},
    {"\"ok \xC3\x28\"", 1, "invalid UTF-8 in a string"},
    {"\"\xED\xA0\x80\"", 1, "invalid UTF-8 in a string"},
    {"\"\xC0\xAF\"", 1, "invalid UTF-8 in a string"},
};

TEST(JsonReader, RefusesWhatIsNotJsonAtTheOffendingToken) {
  for (const BadText& bad : bad_texts) {
    const JsonReadError error = error_of(bad.text);
    EXPECT_EQ(error.offset, bad.offset) << bad.text;
    EXPECT_EQ(error.message, bad.message) << bad.text;
  }
}

TEST(JsonReader, BoundsNesting) {
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  // Exactly max_depth levels are accepted. One more fails at offset max_depth, the first bracket
  // past the bound (the 129th '[' sits at offset 128).
  EXPECT_NO_THROW(skip_document(nested(JsonReader::max_depth)));
  const JsonReadError error = error_of(nested(JsonReader::max_depth + 1));
  EXPECT_EQ(error.offset, static_cast<std::size_t>(JsonReader::max_depth));
  EXPECT_EQ(error.message, "nesting deeper than 128 levels");
  // Far deeper than any stack would take if the bound were missing.
  EXPECT_EQ(error_of(std::string(1'000'000, '[')).message, "nesting deeper than 128 levels");
}

TEST(JsonReader, DecodesStrings) {
  JsonReader json(R"(["a\"\\\/\b\f\n\r\t", "\u00e9\u4E2D\ud83d\ude00", "Réserve 前線", "\u0000"])");
  std::vector<std::string> strings;
  json.begin_array();
  while (json.next_element()) strings.push_back(json.read_string());
  json.end_of_text();
  EXPECT_EQ(strings, (std::vector<std::string>{"a\"\\/\b\f\n\r\t", "é中\xF0\x9F\x98\x80",
                                               "Réserve 前線", std::string(1, '\0')}));
}

TEST(JsonReader, WalksObjectsMemberByMember) {
  JsonReader json(R"( {"code": "Cloth", "crate": 100, "skip": {"x": [1, {"y": null}]}} )");
  json.begin_object();
  EXPECT_EQ(json.next_member(), "code");
  EXPECT_EQ(json.peek(), JsonKind::String);
  EXPECT_EQ(json.read_string(), "Cloth");
  EXPECT_EQ(json.next_member(), "crate");
  EXPECT_EQ(json.peek(), JsonKind::Number);
  // read_number returns the number's text as written, not a converted value.
  EXPECT_EQ(json.read_number(), "100");
  EXPECT_EQ(json.next_member(), "skip");
  EXPECT_EQ(json.peek(), JsonKind::Object);
  json.skip_value();
  // skip_value consumed the whole nested object, so the next call meets the closing brace and
  // returns no member.
  EXPECT_EQ(json.next_member(), std::nullopt);
  EXPECT_NO_THROW(json.end_of_text());
}

TEST(JsonReader, PositionsCountLinesAndCharacters) {
  const std::string_view text = "[\n  \"é\xE4\xB8\xAD\", x";
  // Before the x on line 2: two spaces, a quote, two characters of five bytes, a quote, a comma
  // and a space.
  EXPECT_EQ(text_position(text, text.find('x')).line, 2u);
  // In 1-based columns: the spaces are 1 and 2, the quote 3, é 4, the three-byte character 5, the
  // quote 6, the comma 7, the space 8, and x lands on 9.
  EXPECT_EQ(text_position(text, text.find('x')).column, 9u);
  EXPECT_EQ(text_position(text, 0).line, 1u);
  EXPECT_EQ(text_position(text, 0).column, 1u);
}

}  // namespace
}  // namespace stockrill
