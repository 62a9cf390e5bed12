#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "reader/arena.hpp"
#include "reader/byte_source.hpp"
#include "reader/list.hpp"
#include "reader/properties.hpp"
#include "reader/property.hpp"
#include "reader/save_header.hpp"
#include "reader/save_read_error.hpp"

namespace stockrill {

// A decoded save. Its tree lives in an arena that the save owns, and its
// texts and byte runs are views into the input: into the bytes a read from a
// stream kept (owned by the save), or into the span that `read_save` was
// given, which the save borrows and which must outlive it. A save is moved,
// never copied, and is freed at once, whatever its size.
struct Save {
  SaveHeader header;
  std::string_view save_game_type;
  Properties properties;     // the root property list, in file order
  List<std::uint8_t> extra;  // every byte after the root list (normally four zeros)
  // The properties whose values took other bytes than their tags state, by
  // tag offset; none in a well-formed save.
  List<SizeMismatch> size_mismatches;

  // What the views above point into; `bytes` is the whole input, at the
  // offsets that entries and raw values give.
  std::span<const std::uint8_t> bytes;
  std::unique_ptr<Arena> arena;
  std::vector<std::unique_ptr<std::uint8_t[]>> input;

  friend bool operator==(const Save& a, const Save& b) {
    return a.header == b.header && a.save_game_type == b.save_game_type &&
           a.properties == b.properties && a.extra == b.extra;
  }
};

// Reads a whole save from bytes in memory, in place: the save borrows `bytes`.
std::expected<Save, SaveReadFailure> read_save(std::span<const std::uint8_t> bytes);
// Reads a whole save from a stream, consuming it to its end on success; the
// save keeps the bytes read. `size_hint`, when known (a file's size), lets the
// bytes be stored in one allocation.
std::expected<Save, SaveReadFailure> read_save(ByteSource& source, std::size_t size_hint = 0);

}  // namespace stockrill
