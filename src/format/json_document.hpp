#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "format/json_reader.hpp"

// What the readers of our JSON input files (item catalogues, targets) share: loading the file,
// reporting a failure by line and column, and reading members strictly.
namespace stockrill {

// The whole text of a file, or why it could not be read: "file not found", "is a directory, not a
// file", or the platform's description. The error does not name the file; the caller does.
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path);

// Runs `read` over a reader of `text` and turns a `JsonReadError` into "line {} column {}: {}".
template <typename Read>
auto read_json_text(std::string_view text, Read read)
    -> std::expected<decltype(read(std::declval<JsonReader&>())), std::string> {
  try {
    JsonReader json(text);
    return read(json);
  } catch (const JsonReadError& error) {
    const TextPosition position = text_position(text, error.offset);
    return std::unexpected("line " + std::to_string(position.line) + " column " +
                           std::to_string(position.column) + ": " + error.message);
  }
}

// A member name as messages show it: in double quotes.
std::string quoted_name(std::string_view name);

// The value of member `name`, which must be a string.
std::string read_string_member(JsonReader& json, std::string_view name);

// The value of a member, which must be an integer from `low` to `high`; otherwise fails with
// `complaint` at the value.
std::int64_t read_integer_member(JsonReader& json, std::int64_t low, std::int64_t high,
                                 std::string_view complaint);

// Reads a member's value into `slot` with `read`; a member given twice is an error.
template <typename T, typename Read>
void read_once(JsonReader& json, std::string_view name, std::optional<T>& slot, Read read) {
  if (slot) JsonReader::fail_at(json.offset(), quoted_name(name) + " given twice in one entry");
  slot = read(json);
}

}  // namespace stockrill
