#pragma once

#include <expected>
#include <span>

#include "reader/read_save.hpp"
#include "support/save_bytes.hpp"

namespace stockrill::test {

inline std::expected<Save, SaveReadFailure> read(const Bytes& bytes) {
  return read_save(std::span<const std::uint8_t>(bytes.data()));
}

// The failure text of a read expected to fail, or "(read succeeded)".
inline std::string failure_text(const Bytes& bytes) {
  auto result = read(bytes);
  return result ? "(read succeeded)" : result.error().to_string();
}

}  // namespace stockrill::test
