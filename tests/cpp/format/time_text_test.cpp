/*
 * Tests the parse_rfc3339 in time_text, which reads an RFC 3339 text to whole seconds and returns
 * either the instant or an error quoting the input. It accepts more than the output's own form:
 * lowercase t and z, a space separator and numeric offsets. Any fraction is dropped, and every
 * refusal gives the same message.
 */
#include "format/time_text.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace stockrill {
namespace {

using namespace std::chrono;

TEST(ParseRfc3339Test, ReadsTimesToTheSecondAndRefusesTheRest) {
  const sys_seconds noon = sys_days(year(2024) / 3 / 5) + hours(12);
  struct Case {
    std::string_view text;
    std::optional<sys_seconds> time;
  };
  // Offsets are subtracted, so 14:30+02:30 and 09:00-03:00 both give 12:00 UTC. A leap second
  // 23:59:60 reads as the following midnight, noon plus 12 hours. A fraction of .999 is truncated
  // to noon, not rounded.
  const std::vector<Case> cases = {
      {"2024-03-05T12:00:00Z", noon},
      {"2024-03-05t12:00:00z", noon},
      {"2024-03-05 12:00:00Z", noon},
      {"2024-03-05T12:00:00.999Z", noon},
      {"2024-03-05T14:30:00+02:30", noon},
      {"2024-03-05T09:00:00-03:00", noon},
      {"2024-03-05T23:59:60Z", noon + hours(12)},
      {"2024-02-29T00:00:00Z", sys_days(year(2024) / 2 / 29)},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-03-05T24:00:00Z", std::nullopt},
      {"2024-03-05T12:00:00", std::nullopt},
      {"2024-03-05T12:00:00.Z", std::nullopt},
      {"2024-03-05T12:00:00+0200", std::nullopt},
      {"2024-03-05T12:00:00+24:00", std::nullopt},
      {"2024-03-05", std::nullopt},
      {"2024-3-05T12:00:00Z", std::nullopt},
      {"2024-03-05T12:00:00Z ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& time_case : cases) {
    SCOPED_TRACE(time_case.text);
    const auto parsed = parse_rfc3339(time_case.text);
    if (time_case.time) {
      // Prints the parse error when a case that should be accepted is refused.
      ASSERT_TRUE(parsed) << parsed.error();
      EXPECT_EQ(*parsed, *time_case.time);
    } else {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error(), "invalid time '" + std::string(time_case.text) +
                                    "' (expected RFC 3339, such as 2024-03-05T17:04:09Z)");
    }
  }
}

}  // namespace
}  // namespace stockrill
