/*
 * Tests the JSON writers. append_json_number writes the shortest text that reads back to the same
 * double, and keeps ".0" on integral values in fixed notation. It uses fixed notation from 1e-5 up
 * to below 1e16 and scientific notation outside that range, and writes NaN and infinities as null.
 * Further tests cover string escaping, 64-bit integers, and RFC 3339 timestamps with optional
 * fractional seconds.
 */
#include "format/json_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace stockrill {
namespace {

using namespace std::string_view_literals;

std::string number_text(double value) {
  std::string out;
  append_json_number(value, out);
  return out;
}

struct NumberCase {
  double value;
  const char* text;
};

// The notation switch points sit between 0.00001 (fixed) and 0.000001 (1e-6), and between 1e15
// (fixed) and 1e16 (1e+16). Positive exponents carry '+' and negative ones '-'.
const NumberCase number_cases[] = {
    {0.0, "0.0"},
    {-0.0, "-0.0"},
    {std::numeric_limits<double>::quiet_NaN(), "null"},
    {std::numeric_limits<double>::infinity(), "null"},
    {-std::numeric_limits<double>::infinity(), "null"},
    {1.0, "1.0"},
    {0.5, "0.5"},
    {0.25, "0.25"},
    {12.5, "12.5"},
    {-2.5, "-2.5"},
    {0.1, "0.1"},
    {1500.0, "1500.0"},
    {123456.789, "123456.789"},
    {0.00001, "0.00001"},
    {0.000012345, "0.000012345"},
    {-0.00001, "-0.00001"},
    {0.000001, "1e-6"},
    {0.0000095, "9.5e-6"},
    {-1e-7, "-1e-7"},
    {1e15, "1000000000000000.0"},
    {9999999999999998.0, "9999999999999998.0"},
    {1234567890123456.8, "1234567890123456.8"},
    {1e16, "1e+16"},
    {2.5e16, "2.5e+16"},
    {1e100, "1e+100"},
    {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    {std::numeric_limits<double>::denorm_min(), "5e-324"},
    {-std::numeric_limits<double>::min(), "-2.2250738585072014e-308"},
};

TEST(JsonNumber, Forms) {
  for (const NumberCase& c : number_cases) EXPECT_EQ(number_text(c.value), c.text) << c.text;
}

TEST(JsonNumber, RandomDoublesReadBackToTheSameBits) {
  // A fixed seed makes any failing double reproducible.
  std::mt19937_64 random(20240305);
  // Every other draw keeps the binary exponent between 2^-24 and 2^60, where the fixed-notation
  // forms and the switch to scientific notation lie.
  std::uniform_int_distribution<std::uint64_t> near_one(1023 - 24, 1023 + 60);
  for (int i = 0; i < 200000; ++i) {
    auto bits = random();
    // Keeps the sign and the 52 mantissa bits and puts a biased exponent in bits 52 to 62, where
    // 1023 means 2^0.
    if (i % 2 == 0) bits = (bits & 0x800f'ffff'ffff'ffff) | near_one(random) << 52;
    const auto value = std::bit_cast<double>(bits);
    // Non-finite values print as null, which cannot read back, so they are skipped.
    if (!std::isfinite(value)) continue;
    const std::string text = number_text(value);
    // strtod rather than from_chars, which libc++ 16 (the library of the static checks) lacks
    // for floating point; glibc's strtod rounds correctly.
    char* end = nullptr;
    // The whole text must be consumed and must give the identical bit pattern, including the sign
    // of zero.
    const double back = std::strtod(text.c_str(), &end);
    ASSERT_EQ(end, text.data() + text.size()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), bits) << text;
    // Integral values in fixed notation keep a point so that readers take them as floats.
    ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
  }
}

struct EscapeCase {
  std::string_view text;
  std::string_view json;
};

const EscapeCase escape_cases[] = {
    {"", R"("")"},
    {"TerminusHex", R"("TerminusHex")"},
    {"say \"hi\"", R"("say \"hi\"")"},
    {"back\\slash", R"("back\\slash")"},
    {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
    {"a\x01z\x1f", R"("a\u0001z\u001f")"},
    {"nul\0byte"sv, R"("nul\u0000byte")"},
    {"a/b\x7f", "\"a/b\x7f\""},
    {"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac", "\"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac\""},
    // Long runs are scanned eight bytes at a time: escapes in every position of a block.
    {"0123456789abcdef\"", R"("0123456789abcdef\"")"},
    {"01234567\\89abcdef", R"("01234567\\89abcdef")"},
    {"0123456\x1f"
     "89abcdefgh",
     R"("0123456\u001f89abcdefgh")"},
    {"\x7f\x80\xff !#[]~\x20\x21\x5b\x5d", "\"\x7f\x80\xff !#[]~ ![]\""},
};

TEST(JsonString, Escaping) {
  for (const EscapeCase& c : escape_cases) {
    // The prefix must survive, showing the text is appended.
    std::string out = "prefix";
    append_json_string(c.text, out);
    EXPECT_EQ(out, "prefix" + std::string(c.json)) << c.json;
  }
}

TEST(JsonInteger, Forms) {
  // The int64 minimum has no positive counterpart, so it shows the negative edge is printed
  // without overflow.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {-1, "-1"},
      {255, "255"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
  };
  for (const auto& [value, text] : cases) {
    std::string out;
    append_json_integer(value, out);
    EXPECT_EQ(out, text);
  }
}

struct TimestampCase {
  std::int64_t seconds;
  std::uint32_t nanoseconds;
  const char* text;
};

// Reference texts from Python's datetime, shifted by whole 400-year cycles outside its range.
const TimestampCase timestamp_cases[] = {
    {0, 0, "1970-01-01T00:00:00Z"},
    {-1, 0, "1969-12-31T23:59:59Z"},
    {1709658249, 0, "2024-03-05T17:04:09Z"},
    {1709164800, 0, "2024-02-29T00:00:00Z"},
    {-31622400, 0, "1968-12-31T00:00:00Z"},
    {253402300799, 0, "9999-12-31T23:59:59Z"},
    {253402300800, 0, "+10000-01-01T00:00:00Z"},
    {-62135596800, 0, "0001-01-01T00:00:00Z"},
    {-62167219200, 0, "0000-01-01T00:00:00Z"},
    {-62167219201, 0, "-0001-12-31T23:59:59Z"},
    // The extremes of a signed 64-bit count of 100 ns ticks since 0001-01-01.
    {860201606885, 0, "+29228-09-14T02:48:05Z"},
    {-984472800485, 0, "-29227-04-19T21:11:55Z"},
    {0, 500000000, "1970-01-01T00:00:00.500Z"},
    {0, 120000, "1970-01-01T00:00:00.000120Z"},
    {0, 1000, "1970-01-01T00:00:00.000001Z"},
    {0, 1500000, "1970-01-01T00:00:00.001500Z"},
    {0, 100, "1970-01-01T00:00:00.000000100Z"},
    {-1, 1, "1969-12-31T23:59:59.000000001Z"},
    {0, 123456789, "1970-01-01T00:00:00.123456789Z"},
    {0, 999999999, "1970-01-01T00:00:00.999999999Z"},
};

// Years past 9999 get a '+' and four or more digits, and years before 0000 get a '-'. A zero
// fraction is omitted. Otherwise it takes 3, 6 or 9 digits, whichever is shortest without loss:
// 1500000 ns gives .001500 and 100 ns gives .000000100. With -1 s and 1 ns, the nanoseconds count
// forward from 23:59:59.
TEST(Rfc3339, Table) {
  for (const TimestampCase& c : timestamp_cases) {
    std::string out;
    append_rfc3339(
        Timestamp{std::chrono::sys_seconds(std::chrono::seconds(c.seconds)), c.nanoseconds}, out);
    EXPECT_EQ(out, c.text) << c.seconds;
  }
}

}  // namespace
}  // namespace stockrill
