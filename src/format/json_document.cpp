#include "format/json_document.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <system_error>

namespace stockrill {

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path) {
  // Opening a directory succeeds on some systems and only the reads fail.
  std::error_code status_error;
  if (std::filesystem::is_directory(path, status_error)) {
    return std::unexpected("is a directory, not a file");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int open_error = errno;
    if (open_error == ENOENT) return std::unexpected("file not found");
    return std::unexpected(std::generic_category().message(open_error));
  }
  std::string text;
  std::array<char, 65536> block;
  while (file.read(block.data(), block.size()) || file.gcount() > 0) {
    text.append(block.data(), static_cast<std::size_t>(file.gcount()));
  }
  if (file.bad()) return std::unexpected(std::generic_category().message(errno));
  return text;
}

std::string quoted_name(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

std::string read_string_member(JsonReader& json, std::string_view name) {
  if (json.peek() != JsonKind::String) {
    JsonReader::fail_at(json.offset(), quoted_name(name) + " must be a string");
  }
  return json.read_string();
}

std::int64_t read_integer_member(JsonReader& json, std::int64_t low, std::int64_t high,
                                 std::string_view complaint) {
  const std::size_t at = json.offset();
  if (json.peek() != JsonKind::Number) JsonReader::fail_at(at, std::string(complaint));
  const std::string_view text = json.read_number();
  // A fraction or an exponent stops the conversion before the end of the text.
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    JsonReader::fail_at(at, std::string(complaint));
  }
  return value;
}

}  // namespace stockrill
