#include "format/text_encoding.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "format/hex.hpp"
#include "format/path_text.hpp"

namespace stockrill {
namespace {

std::string lossy(std::string_view bytes) {
  std::string out;
  append_utf8_lossy(out, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return out;
}

// Plain ASCII without a zero byte, checked a word at a time: a zero or a high byte is found in
// every position of a word and in the bytes after the last whole word.
TEST(Ascii, FindsAZeroOrAHighByteAnywhere) {
  const std::string clean = "StockpileNameX";  // 14 bytes: one word and six more
  auto check = [](const std::string& text) {
    return is_ascii_without_zero(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  EXPECT_TRUE(check(clean));
  EXPECT_TRUE(check(""));
  for (std::size_t at = 0; at < clean.size(); ++at) {
    for (char bad : {'\0', '\x80', '\xff'}) {
      std::string text = clean;
      text[at] = bad;
      EXPECT_FALSE(check(text)) << "byte " << static_cast<int>(bad) << " at " << at;
    }
  }
}

// Well-formed UTF-8 as the command line and the JSON reader require it.
TEST(Utf8, ValidatesWellFormedSequencesOnly) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  for (const Case& c : std::vector<Case>{
           {"", true},
           {"plain", true},
           {"\xC3\xA9", true},               // U+00E9
           {"\xE2\x82\xAC", true},           // U+20AC
           {"\xF0\x9F\x98\x80", true},       // U+1F600
           {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
           {"\x80", false},                  // stray continuation byte
           {"\xC0\x80", false},              // overlong NUL
           {"\xE0\x9F\xBF", false},          // overlong three-byte form
           {"\xED\xA0\x80", false},          // surrogate U+D800
           {"\xF4\x90\x80\x80", false},      // above U+10FFFF
           {"\xE2\x82", false},              // truncated
           {"\xF8\x88\x80\x80\x80", false},  // five-byte form
       }) {
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
  }
}

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidSubpart) {
  EXPECT_EQ(lossy("a\xFF"
                  "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(lossy("\xE2\x82"
                  "x"),
            "\xEF\xBF\xBD"
            "x");
  EXPECT_EQ(lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(lossy("\xC3\xA9"), "\xC3\xA9");
}

TEST(Utf8, EncodesCodePointsAndUtf16) {
  std::string out;
  for (char32_t code_point : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600'}) {
    append_utf8(out, code_point);
  }
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");

  const std::array<std::uint8_t, 6> pair_and_a = {0x3D, 0xD8, 0x00, 0xDE, 0x41, 0x00};
  std::string utf8;
  ASSERT_TRUE(append_utf16le(utf8, pair_and_a.data(), 3));
  EXPECT_EQ(utf8,
            "\xF0\x9F\x98\x80"
            "A");

  const std::array<std::uint8_t, 4> lone_high = {0x3D, 0xD8, 0x41, 0x00};
  EXPECT_FALSE(append_utf16le(utf8, lone_high.data(), 2));
  const std::array<std::uint8_t, 2> lone_low = {0x00, 0xDE};
  EXPECT_FALSE(append_utf16le(utf8, lone_low.data(), 1));
}

TEST(HexDigit, ReadsBothCasesAndRefusesTheRest) {
  EXPECT_EQ(hex_digit_value('0'), 0);
  EXPECT_EQ(hex_digit_value('9'), 9);
  EXPECT_EQ(hex_digit_value('a'), 10);
  EXPECT_EQ(hex_digit_value('F'), 15);
  for (char c : {'g', 'G', '/', ':', '@', '`', ' '}) EXPECT_EQ(hex_digit_value(c), -1) << c;
}

// The C++ tests are built on Linux, where a path is bytes.
TEST(PathDisplayText, ReplacesInvalidUtf8InThePath) {
  EXPECT_EQ(path_display_text(std::filesystem::path("dir/caf\xC3\xA9.json")),
            "dir/caf\xC3\xA9.json");
  EXPECT_EQ(path_display_text(std::filesystem::path("dir/cat\xFF.json")),
            "dir/cat\xEF\xBF\xBD.json");
}

}  // namespace
}  // namespace stockrill
