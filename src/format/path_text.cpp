/*
 * Turns a path into UTF-8 display text. On Windows this copies the path's u8string bytes;
 * elsewhere the native bytes pass through append_utf8_lossy.
 */
#include "format/path_text.hpp"

#include <cstdint>

#include "format/text_encoding.hpp"

namespace stockrill {

std::string path_display_text(const std::filesystem::path& path) {
  std::string text;
#ifdef _WIN32
  const std::u8string utf8 = path.u8string();
  text.assign(reinterpret_cast<const char*>(utf8.data()), utf8.size());
#else
  const std::string& native = path.native();
  append_utf8_lossy(text, reinterpret_cast<const std::uint8_t*>(native.data()), native.size());
#endif
  return text;
}

}  // namespace stockrill
