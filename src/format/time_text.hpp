#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace stockrill {

// Reads an RFC 3339 date and time, "2024-03-05T17:04:09Z" or with an offset such as "+02:00"
// in place of the Z ('t', 'z' and a space for the T are taken too), to the second: a fraction
// of a second is dropped. The error names what is wrong.
std::expected<std::chrono::sys_seconds, std::string> parse_rfc3339(std::string_view text);

}  // namespace stockrill
