/*
 * Checks JsonWriter by writing into a std::string through a TextSink and comparing the string
 * right after the last end call, so a sink over a string needs no finish call here. Each test
 * builds its own string, sink and writer, then calls the begin, key, value and end methods in
 * document order. The cases cover writing members by their C++ type, the two ways of writing
 * non-finite doubles, and compact against pretty layout of one shared sample. They also cover a
 * starting indentation depth, the full unsigned range, and nesting hundreds of levels deep.
 */
#include "format/json_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace stockrill {
namespace {

// Compact style puts no space after a colon or comma and no newline anywhere.
TEST(JsonWriter, SmallCompactObject) {
  std::string out;
  TextSink sink(out);
  JsonWriter json(sink, JsonStyle::Compact);
  json.begin_object();
  json.key("implementation");
  json.string("native");
  json.key("version");
  json.string("0.3.0");
  json.end_object();
  EXPECT_EQ(out, R"({"implementation":"native","version":"0.3.0"})");
}

// A member's value is written by its C++ type; a literal is text, not a pointer turned bool.
TEST(JsonWriter, MemberWritesEachTypeAsItsJsonValue) {
  std::string out;
  TextSink sink(out);
  JsonWriter json(sink, JsonStyle::Compact);
  json.begin_object();
  json.member("literal", "text");
  json.member("view", std::string_view("v"));
  json.member("string", std::string("s"));
  json.member("flag", false);
  // One-byte integer types are written as numbers, not characters, so 200 and -5 come out as
  // digits.
  json.member("small", std::uint8_t{200});
  json.member("signed", std::int8_t{-5});
  // The largest uint64_t lies beyond the int64_t range and must still be written in full.
  json.member("largest", std::numeric_limits<std::uint64_t>::max());
  // Floating values keep a fraction, so the double 2.0 is written as 2.0 rather than 2.
  json.member("float", 0.5F);
  json.member("double", 2.0);
  // An empty optional writes null, and a filled one writes its value as the contained type would.
  json.member("absent", std::optional<std::string_view>());
  json.member("present", std::optional<std::int32_t>(7));
  json.end_object();
  EXPECT_EQ(
      out, R"({"literal":"text","view":"v","string":"s","flag":false,"small":200,"signed":-5,)"
           R"("largest":18446744073709551615,"float":0.5,"double":2.0,"absent":null,"present":7})");
}

// Numbers JSON cannot write are null by default, or named as text on request.
TEST(JsonWriter, NonFiniteNumbersAreNullOrText) {
  const double values[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1.5};
  std::string nulls;
  std::string texts;
  TextSink nulls_sink(nulls);
  JsonWriter as_null(nulls_sink, JsonStyle::Compact);
  TextSink texts_sink(texts);
  // The third argument is the starting depth, 0 here. The fourth makes NaN and the infinities
  // quoted names instead of null.
  JsonWriter as_text(texts_sink, JsonStyle::Compact, 0, NonFiniteNumbers::Text);
  as_null.begin_array();
  as_text.begin_array();
  // Both writers get the same values in lockstep, so their outputs differ only in how non-finite
  // numbers appear.
  for (double value : values) {
    as_null.value(value);
    as_text.value(value);
  }
  as_null.end_array();
  as_text.end_array();
  EXPECT_EQ(nulls, "[null,null,null,1.5]");
  EXPECT_EQ(texts, R"(["NaN","Infinity","-Infinity",1.5])");
}

// Empty containers, containers inside arrays and inside objects, and every kind of scalar.
void write_sample(JsonWriter& json) {
  json.begin_object();
  json.key("a");
  json.begin_array();
  json.end_array();
  json.key("b");
  json.begin_object();
  json.end_object();
  json.key("c");
  json.begin_array();
  json.integer(1);
  json.begin_object();
  json.key("d");
  json.null();
  json.key("e");
  json.begin_array();
  json.boolean(true);
  json.boolean(false);
  json.end_array();
  json.end_object();
  json.string("s");
  json.end_array();
  json.key("f");
  json.number(-0.5);
  json.key("t");
  // A timestamp with zero nanoseconds is written without a fraction, one second past the epoch
  // here.
  json.timestamp(Timestamp{std::chrono::sys_seconds(std::chrono::seconds(1)), 0});
  json.end_object();
}

TEST(JsonWriter, CompactLayout) {
  std::string out;
  TextSink sink(out);
  JsonWriter json(sink, JsonStyle::Compact);
  write_sample(json);
  EXPECT_EQ(out, R"({"a":[],"b":{},"c":[1,{"d":null,"e":[true,false]},"s"],"f":-0.5,)"
                 R"("t":"1970-01-01T00:00:01Z"})");
}

TEST(JsonWriter, PrettyLayout) {
  std::string out;
  TextSink sink(out);
  JsonWriter json(sink, JsonStyle::Pretty);
  write_sample(json);
  // Pretty style indents two spaces per level and puts a space after each colon. It keeps empty
  // containers as [] and {}, closes each container on its own line at its parent's indentation,
  // and ends without a newline.
  EXPECT_EQ(out, R"({
  "a": [],
  "b": {},
  "c": [
    1,
    {
      "d": null,
      "e": [
        true,
        false
      ]
    },
    "s"
  ],
  "f": -0.5,
  "t": "1970-01-01T00:00:01Z"
})");
}

TEST(JsonWriter, PrettyDepthIndentsMembersBelowTheOpeningLine) {
  // The writer does not indent its first bracket, so the caller's four spaces stand for depth 2.
  // Later lines get two spaces per level from there: the member at 6, the array's value at 8, the
  // array's closing bracket at 6 and the object's at 4.
  std::string out = "    ";
  TextSink sink(out);
  JsonWriter json(sink, JsonStyle::Pretty, 2);
  json.begin_object();
  json.key("k");
  json.begin_array();
  json.boolean(false);
  json.end_array();
  json.end_object();
  EXPECT_EQ(out, "    {\n      \"k\": [\n        false\n      ]\n    }");
}

TEST(JsonWriter, EmptyTopLevelContainersStayOnOneLine) {
  // An empty top-level array has no inner line to break, so both styles give the same two
  // characters.
  for (const JsonStyle style : {JsonStyle::Compact, JsonStyle::Pretty}) {
    std::string out;
    TextSink sink(out);
    JsonWriter json(sink, style);
    json.begin_array();
    json.end_array();
    EXPECT_EQ(out, "[]");
  }
}

TEST(JsonWriter, UnsignedIntegersUpToTheLargest) {
  std::string out;
  TextSink sink(out);
  JsonWriter json(sink, JsonStyle::Compact);
  json.begin_array();
  json.unsigned_integer(0);
  json.unsigned_integer(UINT64_MAX);
  json.end_array();
  EXPECT_EQ(out, "[0,18446744073709551615]");
}

// A dump nests as deep as the save's values, well beyond a machine word of levels.
TEST(JsonWriter, DeepNestingKeepsTheSeparatorsOfEachLevel) {
  constexpr int kDepth = 300;
  std::string out;
  TextSink sink(out);
  JsonWriter json(sink, JsonStyle::Compact);
  // Each level gets one integer before its child array, and another follows once the child closes,
  // so the writer must remember for every open level that a value was already written. With a
  // depth of 3 the output would be [0,[1,[2],-1],-2].
  for (int i = 0; i < kDepth; ++i) {
    json.begin_array();
    json.integer(i);
  }
  for (int i = 1; i < kDepth; ++i) {
    json.end_array();
    json.integer(-i);
  }
  json.end_array();
  std::string expected;
  for (int i = 0; i < kDepth; ++i) expected += "[" + std::to_string(i) + ",";
  // Drops the comma left after the innermost integer, which has no sibling after it.
  expected.pop_back();
  for (int i = 1; i < kDepth; ++i) expected += "],-" + std::to_string(i);
  EXPECT_EQ(out, expected + "]");
}

}  // namespace
}  // namespace stockrill
