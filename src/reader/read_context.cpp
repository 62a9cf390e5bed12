#include "reader/read_context.hpp"

#include <cstring>

#include "format/text_encoding.hpp"

namespace stockrill {

void ReadContext::set_versions(FormatVersions versions) {
  flags_.property_guids = versions.engine.at_least(4, 12);
  flags_.newer_tags = versions.engine.at_least(5, 4);
  flags_.large_coordinates = versions.engine.major >= 5;
  flags_.newer_soft_paths = versions.package.ue5.has_value() && *versions.package.ue5 > 1006;
  versions_ = std::move(versions);
}

std::string_view ReadContext::read_string_view() {
  std::int32_t length = read_i32();
  decoded_.clear();
  if (length > 0) {
    auto size = static_cast<std::size_t>(length);
    const std::uint8_t* bytes = reader.take(size);
    const void* zero = std::memchr(bytes, 0, size);
    if (zero != nullptr) size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes);
    if (is_ascii(bytes, size)) return {reinterpret_cast<const char*>(bytes), size};
    append_utf8_lossy(decoded_, bytes, size);
  } else if (length < 0) {
    std::size_t units = static_cast<std::size_t>(-static_cast<std::int64_t>(length));
    const std::uint8_t* bytes = reader.take(units * 2);
    std::size_t count = 0;
    while (count < units && (bytes[2 * count] | bytes[2 * count + 1]) != 0) ++count;
    if (!append_utf16le(decoded_, bytes, count)) {
      throw SaveReadError::other("string is not valid UTF-16 (unpaired surrogate)");
    }
  }
  return decoded_;
}

}  // namespace stockrill
