/*
 * Builds the context for one read over a byte span or a byte source, each with its own arena. It
 * also derives the format flags from the save's versions and keeps the read's zero-length-element
 * budget. It turns stored string bytes into views: text that needs decoding is built in the shared
 * decoded_ buffer and then copied into the arena, so each returned view outlives later decodes.
 */
#include "reader/read_context.hpp"

#include <cstring>

#include "format/text_encoding.hpp"

namespace stockrill {

ReadContext::ReadContext(std::span<const std::uint8_t> bytes, std::size_t arena_block)
    : reader(bytes), arena_(std::make_unique<Arena>(arena_block)) {}

ReadContext::ReadContext(ByteSource& source, std::size_t size_hint, std::size_t arena_block)
    : reader(source, size_hint), arena_(std::make_unique<Arena>(arena_block)) {}

void ReadContext::set_versions(FormatVersions versions) {
  // Engine 5.3, for example, sets property_guids and large_coordinates but not newer_tags.
  flags_.property_guids = versions.engine.at_least(4, 12);
  flags_.newer_tags = versions.engine.at_least(5, 4);
  flags_.large_coordinates = versions.engine.major >= 5;
  flags_.newer_soft_paths = versions.package.ue5.has_value() && *versions.package.ue5 > 1006;
  versions_ = std::move(versions);
}

void ReadContext::count_zero_length_elements(std::uint64_t count) {
  zero_length_elements_ += count;
  // With a recorded size of 1600 bytes, 100 elements pass (1600 is not above 1600) and the 101st
  // throws.
  if (zero_length_elements_ * kInputBytesPerZeroLength > reader.recorded_size()) {
    throw SaveReadError::other("more zero-length elements than one for every " +
                               std::to_string(kInputBytesPerZeroLength) + " bytes of input");
  }
}

std::string_view ReadContext::stored_text(const std::uint8_t* bytes, std::size_t size) {
  // The text stops at the first zero byte, so a terminator or any embedded zero cuts it short.
  const void* zero = std::memchr(bytes, 0, size);
  if (zero != nullptr) {
    size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes);
  }
  std::string_view stored(reinterpret_cast<const char*>(bytes), size);
  // Valid UTF-8 is returned as a view into the input, with no copy.
  if (is_valid_utf8(stored)) return stored;
  decoded_.clear();
  append_utf8_lossy(decoded_, bytes, size);
  return arena_->copy(std::string_view(decoded_));
}

std::string_view ReadContext::decoded_utf16(std::int32_t length) {
  // length is negative here; negating in 64 bits keeps INT32_MIN from overflowing, and -3 gives 3
  // units, or 6 bytes.
  std::size_t units = static_cast<std::size_t>(-static_cast<std::int64_t>(length));
  const std::uint8_t* bytes = reader.take(units * 2);
  std::size_t count = 0;
  while (count < units && (bytes[2 * count] | bytes[2 * count + 1]) != 0) ++count;
  decoded_.clear();
  if (!append_utf16le(decoded_, bytes, count)) {
    throw SaveReadError::other("string is not valid UTF-16 (unpaired surrogate)");
  }
  return arena_->copy(std::string_view(decoded_));
}

}  // namespace stockrill
