#pragma once

// What the fuzz entries of the JSON input readers (item catalogues, targets) check of an error:
// "line {} column {}: {}", in valid UTF-8, placing the fault inside the text.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "format/text_encoding.hpp"

// Reads the number after `label` at the start of `rest`, and moves `rest` past both.
inline std::size_t take_number(std::string_view& rest, std::string_view label) {
  if (!rest.starts_with(label)) std::abort();
  rest.remove_prefix(label.size());
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc{}) std::abort();
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  return value;
}

// The line and column of an error name a place in the text, or the place just after its end.
inline void check_json_error(std::string_view text, std::string_view error) {
  if (!stockrill::is_valid_utf8(error)) std::abort();
  std::string_view rest = error;
  const std::size_t line = take_number(rest, "line ");
  const std::size_t column = take_number(rest, " column ");
  if (!rest.starts_with(": ") || rest.size() == 2) std::abort();
  std::size_t lines = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    if (++lines == line) line_start = i + 1;
  }
  if (line < 1 || line > lines || column < 1) std::abort();
  const std::size_t line_end = std::min(text.find('\n', line_start), text.size());
  // Columns count characters; a line has no more of them than bytes.
  if (column > line_end - line_start + 1) std::abort();
}
