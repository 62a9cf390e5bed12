/*
 * Tests read_rfc3339 against the exact form the JSON output writes: uppercase T and Z, UTC only,
 * and an optional fraction. Each accepted text is written back with append_rfc3339 and must match
 * byte for byte, so every case's fraction already has the digit count the writer emits.
 */
#include "format/rfc3339.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "format/json_text.hpp"

namespace stockrill {
namespace {

// What the JSON output writes reads back to the same instant.
TEST(Rfc3339, ReadsWhatTheJsonOutputWrites) {
  const std::vector<std::string_view> texts = {
      "2025-03-14T18:42:07Z",     "0000-01-01T00:00:00Z",        "9999-12-31T23:59:59Z",
      "2024-02-29T12:00:00.250Z", "2025-03-14T18:42:07.000001Z", "2025-03-14T18:42:07.123456789Z"};
  for (const std::string_view text : texts) {
    const std::optional<Timestamp> read = read_rfc3339(text);
    ASSERT_TRUE(read) << text;
    std::string written;
    append_rfc3339(*read, written);
    EXPECT_EQ(written, text);
  }
  // 1970-01-02T00:00:01 is 86400 + 1 seconds after the epoch, and the fraction .5 reads as
  // 500,000,000 nanoseconds.
  EXPECT_EQ(read_rfc3339("1970-01-02T00:00:01.5Z")->seconds.time_since_epoch().count(), 86401);
  EXPECT_EQ(read_rfc3339("1970-01-02T00:00:01.5Z")->nanoseconds, 500'000'000u);
}

TEST(Rfc3339, RefusesOtherForms) {
  // The refused forms include a missing time or Z, an offset, a space separator and a lowercase z.
  // Also refused are February 29 outside a leap year, an out-of-range month, hour, minute or
  // second, an empty or ten-digit fraction, trailing text and a leading sign.
  const std::vector<std::string_view> texts = {
      "",
      "2025-03-14",
      "2025-03-14T18:42:07",
      "2025-03-14T18:42:07+01:00",
      "2025-03-14 18:42:07Z",
      "2025-03-14T18:42:07z",
      "2025-02-29T18:42:07Z",
      "2025-13-01T00:00:00Z",
      "2025-03-14T24:00:00Z",
      "2025-03-14T18:60:00Z",
      "2025-03-14T18:42:60Z",
      "2025-03-14T18:42:07.Z",
      "2025-03-14T18:42:07.1234567890Z",
      "2025-03-14T18:42:07Zx",
      "+2025-03-14T18:42:07Z",
  };
  for (const std::string_view text : texts) EXPECT_FALSE(read_rfc3339(text)) << text;
}

}  // namespace
}  // namespace stockrill
