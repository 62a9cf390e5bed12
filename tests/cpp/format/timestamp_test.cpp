/*
 * Tests the parse_rfc3339 in timestamp, which keeps nanoseconds and converts any offset to UTC.
 * Each parsed value is written back with append_rfc3339 and compared with its UTC form.
 */
#include "format/timestamp.hpp"

#include <gtest/gtest.h>

#include <string>

#include "format/json_text.hpp"

namespace stockrill {
namespace {

TEST(ParseRfc3339, ReadsWhatTheOutputWritesAndOffsets) {
  struct Case {
    const char* text;
    const char* utc;
  };
  // 19:04:09.5+02:00 is 17:04:09 UTC with half a second, written back as .500. For 00:30-01:15,
  // adding the 1 h 15 min gives 01:45.
  const Case cases[] = {
      {"2024-03-05T17:04:09Z", "2024-03-05T17:04:09Z"},
      {"2024-03-05t17:04:09z", "2024-03-05T17:04:09Z"},
      {"2024-03-05T19:04:09.5+02:00", "2024-03-05T17:04:09.500Z"},
      {"2024-03-05T00:30:00-01:15", "2024-03-05T01:45:00Z"},
      {"2024-02-29T23:59:59.123456789Z", "2024-02-29T23:59:59.123456789Z"},
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_rfc3339(c.text);
    ASSERT_TRUE(parsed) << c.text;
    std::string out;
    append_rfc3339(*parsed, out);
    EXPECT_EQ(out, c.utc) << c.text;
  }
}

TEST(ParseRfc3339, RefusesWhatIsNotOne) {
  // Unlike the time_text parser, this one refuses second 60. It also refuses a two-digit year, an
  // offset without a colon and trailing space.
  for (const char* text :
       {"", "2024-03-05", "2024-03-05T17:04:09", "2023-02-29T00:00:00Z", "2024-03-05T24:00:00Z",
        "2024-03-05T17:04:60Z", "2024-03-05T17:04:09.Z", "2024-03-05T17:04:09.1234567890Z",
        "2024-03-05T17:04:09+0200", "2024-03-05T17:04:09Z ", "24-03-05T17:04:09Z"}) {
    const auto parsed = parse_rfc3339(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), "invalid time '" + std::string(text) +
                                  "' (expected RFC 3339, such as 2025-03-14T18:00:00Z)");
  }
}

}  // namespace
}  // namespace stockrill
