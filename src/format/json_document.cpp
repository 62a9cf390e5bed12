/*
 * Holds shared helpers for the JSON input readers. It loads a whole regular file as text, and it
 * reads single member values strictly from a JsonReader. Each failure goes through
 * JsonReader::fail_at at the value's offset, so that read_json_text can turn the throw into a line
 * and column.
 */
#include "format/json_document.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <system_error>

#include "format/open_file.hpp"

namespace stockrill {

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path) {
  std::error_code status_error;
  // Only a missing file gets its own message here; any other status error is left for the open
  // call below to report.
  if (std::filesystem::status(path, status_error).type() == std::filesystem::file_type::not_found) {
    return std::unexpected("file not found");
  }
  // Only a regular file: a FIFO may never answer, and a device such as /dev/zero never ends.
  std::expected<std::FILE*, std::string> opened = open_for_reading(path, FileKinds::RegularOnly);
  if (!opened) return std::unexpected(opened.error());
  const std::unique_ptr<std::FILE, FileCloser> file(*opened);
  std::string text;
  std::array<char, 65536> block;
  // fread returns 0 both at end of file and on an error; the ferror check after the loop tells the
  // two apart.
  while (const std::size_t count = std::fread(block.data(), 1, block.size(), file.get())) {
    text.append(block.data(), count);
  }
  if (std::ferror(file.get()) != 0) return std::unexpected(std::generic_category().message(errno));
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
  // A text too long for int64, such as twenty nines, makes from_chars report an error. That text,
  // and a value outside low to high, fail with the same complaint at the value's start.
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    JsonReader::fail_at(at, std::string(complaint));
  }
  return value;
}

}  // namespace stockrill
