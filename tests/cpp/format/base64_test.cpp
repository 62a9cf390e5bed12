/*
 * Checks that append_base64 appends to text already present. The inputs are the standard RFC 4648
 * vectors with their padding, plus a byte run whose expected text fixes the order in which six-bit
 * groups become letters.
 */
#include "format/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace stockrill {
namespace {

TEST(Base64, TestVectorsOfRfc4648) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [input, encoded] : cases) {
    // The leading "x" must survive, showing the encoder appends rather than replaces.
    std::string out = "x";
    append_base64(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()),
                  out);
    EXPECT_EQ(out, "x" + std::string(encoded)) << input;
  }
}

TEST(Base64, SixBitGroupsFromTheFirstToTheLastLetter) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92,
                                           0x8b, 0x30, 0xd3, 0x8f, 0xff, 0xef, 0xbe};
  std::string out;
  append_base64(bytes, out);
  // Fifteen bytes are exactly five three-byte groups, so the output has twenty letters and no
  // padding.
  EXPECT_EQ(out, "ABCDEFGHIJKLMNOP/+++");
}

}  // namespace
}  // namespace stockrill
