#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/timestamp.hpp"

namespace stockrill {

enum class JsonStyle { Compact, Pretty };

// Writes one JSON value into a caller's string, supplying the separators of the layout: nothing
// between tokens in the Compact style; in the Pretty style each element or member on its own line
// indented two spaces per level, "key": value, and [] or {} for empty containers.
class JsonWriter {
 public:
  // In the Pretty style, `depth` is the indentation level of the line on which the value starts.
  JsonWriter(std::string& out, JsonStyle style, int depth = 0);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Starts an object member; the next call writes its value.
  void key(std::string_view name);

  void string(std::string_view text);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void number(double value);
  void boolean(bool value);
  void null();
  // An RFC 3339 string.
  void timestamp(const Timestamp& value);

 private:
  void begin_value();
  void begin_element();
  void open(char bracket);
  void close(char bracket);
  void new_line(int level);

  std::string& out_;
  JsonStyle style_;
  int depth_;
  // Containers open around the current position; element n tells whether the container at
  // level n already has an element. A save's dump nests as deep as its values do.
  int level_ = 0;
  std::vector<bool> has_elements_ = std::vector<bool>(1);
  bool after_key_ = false;
};

}  // namespace stockrill
