#pragma once

#include <optional>
#include <string_view>

#include "format/timestamp.hpp"

namespace stockrill {

// Reads a UTC time stamp as the JSON output writes it: YYYY-MM-DDTHH:MM:SSZ, with an optional
// fraction of 1 to 9 digits after the seconds ("2025-03-14T18:42:07.25Z"). Years 0000 to 9999;
// anything else, an offset other than "Z" or a date that does not exist, gives nothing.
std::optional<Timestamp> read_rfc3339(std::string_view text);

}  // namespace stockrill
