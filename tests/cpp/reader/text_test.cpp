// Text values: the six histories, the two widths of argument values, the
// messages for unsupported type bytes, and deeply nested texts.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "reader/property.hpp"
#include "reader/text.hpp"
#include "reader_test_support.hpp"

namespace stockrill {
namespace {

using test::Bytes;
using test::Engine;

// Text reads here depend on the engine version only through set_versions.
constexpr Engine kEngine{4, 27};

// A text with no history is 9 bytes: the leading 32-bit field, history byte 0xFF, and 0 for "no
// culture-invariant string". A 1 there is followed by that string.
Bytes none_text() {
  return Bytes{}.u32(0).u8(0xFF).u32(0);
}
Text none() {
  return Text{0, {history::None{}}};
}

using Arg = FFormatArgumentDataValue;
using Num = FFormatArgumentValue;

// Expected ArgumentFormat history: the format text and its named arguments.
Text argument_format(const Text& format, std::initializer_list<FormatArgument> arguments) {
  return Text{0, {history::ArgumentFormat{test::ref(format), test::list(arguments)}}};
}
// Expected AsNumber history, always with culture "en", as the cases write it.
Text as_number(Num value, std::optional<NumberFormattingOptions> options = std::nullopt) {
  return Text{0, {test::ref(history::AsNumber{value, options, "en"})}};
}

// There are six arguments, one per type byte 0 to 5. The integer ones take 4 bytes here, while
// AsNumber below reads 8-byte integers.
Bytes one_argument_of_each_type() {
  Bytes b = Bytes{}.u32(6);
  b.str("i").u8(0).i32(-5);
  b.str("u").u8(1).u32(4000000000u);
  b.str("f").u8(2).f32(0.5f);
  b.str("d").u8(3).f64(0.25);
  b.str("t").u8(4).raw(none_text());
  b.str("g").u8(5).u64(1);
  return b;
}

// 25 bytes: two 32-bit flags, the rounding mode and four digit counts.
Bytes number_options() {
  // Reads as NumberFormattingOptions{true, false, 2, 1, 3, 0, 2}, in the order written.
  return Bytes{}.u32(1).u32(0).u8(2).i32(1).i32(3).i32(0).i32(2);
}

struct TextCase {
  const char* label;
  Bytes bytes;
  Text expected;
};

TEST(Text, ReadsEachHistoryAndTakesItsBytes) {
  // In the Base case the namespace is read as a trailing string: length 5 holds "ns", the
  // terminator, then x and y. So the namespace is "ns" with trailing bytes 0, x, y. A nested
  // AsNumber value is a whole text with its own culture, so "en" appears twice.
  const TextCase cases[] = {
      {"None without a string takes 9 bytes", none_text(), none()},
      {"None with a culture-invariant string", Bytes{}.u32(2).u8(0xFF).u32(1).str("inv"),
       Text{2, {history::None{"inv"}}}},
      {"Base keeps what its namespace holds after the terminator",
       Bytes{}.u32(0).u8(0).i32(5).raw("ns").u8(0).raw("xy").str("key").str("Source"),
       Text{0,
            {test::ref(
                history::Base{{"ns", test::list<std::uint8_t>({0, 'x', 'y'})}, "key", "Source"})}}},
      {"ArgumentFormat with no arguments", Bytes{}.u32(0).u8(3).raw(none_text()).u32(0),
       argument_format(none(), {})},
      {"ArgumentFormat whose format is an ArgumentFormat",
       Bytes{}.u32(0).u8(3).u32(0).u8(3).raw(none_text()).u32(0).u32(0),
       argument_format(argument_format(none(), {}), {})},
      {"ArgumentFormat arguments: 4-byte integers, floats, a text, a gender",
       Bytes{}.u32(0).u8(3).raw(none_text()).raw(one_argument_of_each_type()),
       argument_format(none(), {{"i", Arg{Arg::Int{-5}}},
                                {"u", Arg{Arg::UInt{4000000000u}}},
                                {"f", Arg{Arg::Float{0.5f}}},
                                {"d", Arg{Arg::Double{0.25}}},
                                {"t", Arg{test::ref(none())}},
                                {"g", Arg{Arg::Gender{1}}}})},
      {"AsNumber with an 8-byte integer and no options",
       Bytes{}.u32(0).u8(4).u8(0).i64(-1).u32(0).str("en"), as_number(Num{Num::Int{-1}})},
      {"AsNumber with an 8-byte unsigned integer",
       Bytes{}.u32(0).u8(4).u8(1).u64(~0ull).u32(0).str("en"), as_number(Num{Num::UInt{~0ull}})},
      {"AsNumber whose value is a nested text",
       Bytes{}.u32(0).u8(4).u8(4).u32(0).u8(4).u8(2).f32(1.5f).u32(0).str("en").u32(0).str("en"),
       as_number(Num{test::ref(as_number(Num{Num::Float{1.5f}}))})},
      {"AsNumber with a double", Bytes{}.u32(0).u8(4).u8(3).f64(-0.5).u32(0).str("en"),
       as_number(Num{Num::Double{-0.5}})},
      {"AsNumber with a gender", Bytes{}.u32(0).u8(4).u8(5).u64(2).u32(0).str("en"),
       as_number(Num{Num::Gender{2}})},
      {"AsNumber with 25 bytes of options",
       Bytes{}.u32(0).u8(4).u8(0).i64(7).u32(1).raw(number_options()).str("en"),
       as_number(Num{Num::Int{7}}, NumberFormattingOptions{true, false, 2, 1, 3, 0, 2})},
      {"AsDate", Bytes{}.u32(0).u8(7).i64(638000000000000000).u8(3).str("UTC").str("de"),
       Text{0, {test::ref(history::AsDate{638000000000000000, 3, "UTC", "de"})}}},
      {"StringTableEntry", Bytes{}.u32(1).u8(11).str("/Game/Table").str("Key"),
       Text{1, {test::ref(history::StringTableEntry{"/Game/Table", "Key"})}}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes bytes = Bytes{}.raw(c.bytes).u32(0xDEADBEEF);  // must stay unread
    ReadContext context(std::span(bytes.data()));
    test::set_versions(context, kEngine);
    EXPECT_EQ(read_text(context), c.expected);
    // The position must stop exactly before the four appended bytes.
    EXPECT_EQ(context.position(), c.bytes.size());
  }
}

struct FailureCase {
  Bytes bytes;
  std::string_view message;
};

TEST(Text, UnsupportedTypeBytesNameThemselvesInHexadecimal) {
  // A text of the history type `history`, with room after it for what the type would hold.
  const auto history = [](std::uint8_t type) { return Bytes{}.u32(0).u8(type).u64(0); };
  // An ArgumentFormat with a None format and one argument named a. The byte after it is that
  // argument's type.
  const Bytes format = Bytes{}.u32(0).u8(3).raw(none_text()).u32(1).str("a");
  // Type bytes are printed in lowercase hex without padding: 10 is 0xa and 254 is 0xfe. History
  // types 0, 3, 4, 7 and 11, read in the first test, are absent from this list.
  const std::vector<FailureCase> cases = {
      {history(1), "unimplemented variant for FTextHistory 0x1"},
      {history(2), "unimplemented variant for FTextHistory 0x2"},
      {history(5), "unimplemented variant for FTextHistory 0x5"},
      {history(6), "unimplemented variant for FTextHistory 0x6"},
      {history(8), "unimplemented variant for FTextHistory 0x8"},
      {history(9), "unimplemented variant for FTextHistory 0x9"},
      {history(10), "unimplemented variant for FTextHistory 0xa"},
      {history(12), "unimplemented variant for FTextHistory 0xc"},
      {history(254), "unimplemented variant for FTextHistory 0xfe"},
      {Bytes{}.raw(format).u8(16).u64(0),
       "unimplemented variant for FFormatArgumentDataValue 0x10"},
      {Bytes{}.raw(format).u8(6).u64(0), "unimplemented variant for FFormatArgumentDataValue 0x6"},
      {Bytes{}.u32(0).u8(4).u8(6).u64(0), "unimplemented variant for FFormatArgumentValue 0x6"},
      {Bytes{}.u32(0).u8(4).u8(0xFF).u64(0), "unimplemented variant for FFormatArgumentValue 0xff"},
      // A failure inside a nested text fails the whole text with its own message.
      {Bytes{}.raw(format).u8(4).u32(0).u8(12), "unimplemented variant for FTextHistory 0xc"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.message);
    ReadContext context(std::span(c.bytes.data()));
    test::set_versions(context, kEngine);
    try {
      read_text(context);
      ADD_FAILURE() << "read without a failure";
    } catch (const SaveReadError& error) {
      EXPECT_EQ(error.kind(), SaveReadError::Kind::Other);
      EXPECT_EQ(error.to_string(), c.message);
    }
  }
}

// `depth` texts, each the format of the one before.
Bytes nested_formats(int depth) {
  Bytes bytes;
  // All level headers come first, then the innermost None text. Each trailing zero count then
  // closes one level from the inside out; depth 2 gives [0,3][0,3] none 0 0.
  for (int i = 0; i < depth; ++i) bytes.u32(0).u8(3);
  bytes.raw(none_text());
  for (int i = 0; i < depth; ++i) bytes.u32(0);
  return bytes;
}

// `depth` texts, each the only argument of the one before.
Bytes nested_arguments(int depth) {
  Bytes bytes;
  // Each level is an ArgumentFormat with a None format and one argument a of type 4, a text, whose
  // value is the next level. Nothing closes a level, because an argument list of count 1 ends
  // after its value.
  for (int i = 0; i < depth; ++i) bytes.u32(0).u8(3).raw(none_text()).u32(1).str("a").u8(4);
  return bytes.raw(none_text());
}

TEST(Text, DeepNestingEndsTheReadInAnOrderlyWay) {
  // Both builders must read at depth 100 and fail at 10000 with an Other error naming nesting. The
  // texts are wrapped in a save, so the error passes through read_save.
  for (auto nested : {nested_formats, nested_arguments}) {
    Bytes shallow = nested(100);
    test::read_valid(
        test::save(kEngine, test::older_property(kEngine, "T", "TextProperty", {}, shallow)));

    Bytes deep = nested(10000);
    auto result = test::read(
        test::save(kEngine, test::older_property(kEngine, "T", "TextProperty", {}, deep)));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().error.kind(), SaveReadError::Kind::Other);
    EXPECT_NE(result.error().error.payload().find("nesting"), std::string::npos);
  }
}

}  // namespace
}  // namespace stockrill
