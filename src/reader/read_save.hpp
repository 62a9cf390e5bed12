#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "reader/byte_source.hpp"
#include "reader/properties.hpp"
#include "reader/save_header.hpp"
#include "reader/save_read_error.hpp"

namespace stockrill {

// A decoded save; every part is owned.
struct Save {
  SaveHeader header;
  std::string save_game_type;
  Properties properties;            // the root property list, in file order
  std::vector<std::uint8_t> extra;  // every byte after the root list (normally four zeros)

  friend bool operator==(const Save&, const Save&) = default;
};

// Reads a whole save from bytes in memory, in place.
std::expected<Save, SaveReadFailure> read_save(std::span<const std::uint8_t> bytes);
// Reads a whole save from a stream, consuming it to its end on success.
// `size_hint`, when known (a file's size), lets the cursor allocate its record once.
std::expected<Save, SaveReadFailure> read_save(ByteSource& source, std::size_t size_hint = 0);

}  // namespace stockrill
