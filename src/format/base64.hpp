#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace stockrill {

// Standard base64 (RFC 4648, section 4) with "=" padding, appended to `out`.
void append_base64(std::span<const std::uint8_t> bytes, std::string& out);

}  // namespace stockrill
