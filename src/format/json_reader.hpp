#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stockrill {

enum class JsonKind { Null, Boolean, Number, String, Array, Object };

// Thrown by `JsonReader` when the text is not JSON, or by its caller when the JSON is not what
// it expects: the byte offset of the offending token and what is wrong there.
struct JsonReadError {
  std::size_t offset;
  std::string message;
};

// A place in a text for people: line and column, both counted from 1, the column in characters
// (UTF-8 sequences), not bytes.
struct TextPosition {
  std::size_t line;
  std::size_t column;
};

TextPosition text_position(std::string_view text, std::size_t offset);

// A strict reader of one JSON text (RFC 8259), which its caller walks value by value, so that a
// document is checked and taken apart in one pass without building a tree. Nothing beyond the
// grammar is accepted (no comments, trailing commas, single quotes, leading zeros, NaN, control
// characters or invalid UTF-8 in strings, unpaired surrogates in \u escapes), except that a
// UTF-8 byte-order mark at the start is skipped. Every failure throws `JsonReadError`.
class JsonReader {
 public:
  // Arrays and objects nested deeper than this are refused, which bounds the recursion of
  // `skip_value`.
  static constexpr int max_depth = 128;

  // The text must outlive the reader.
  explicit JsonReader(std::string_view text);

  // The kind of the next value. Whitespace before it is skipped.
  JsonKind peek();
  // Where the next token starts, after whitespace.
  std::size_t offset();

  void begin_array();
  // Called after `begin_array` and after each element: true when one more element follows, which
  // the caller then reads; false once the closing bracket has been read.
  bool next_element();
  void begin_object();
  // Called after `begin_object` and after each member's value: the next member's name, with its
  // colon read, or nothing once the closing brace has been read.
  std::optional<std::string> next_member();

  // The decoded text of a string value.
  std::string read_string();
  // The text of a number value as written, checked against the grammar.
  std::string_view read_number();
  // Reads one value of any kind, nested values included, and drops it.
  void skip_value();
  // Checks that nothing but whitespace follows the value read last.
  void end_of_text();

  [[noreturn]] static void fail_at(std::size_t offset, std::string message);

 private:
  void skip_whitespace();
  void expect(char token, std::string_view what);
  void enter(std::size_t at);
  void leave();
  void read_literal(std::string_view literal);
  void read_escape(std::string& out);
  char32_t read_hex4();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  // Set when an array or object has just been opened, so that no comma is due before the next
  // element or member.
  bool at_first_ = false;
};

}  // namespace stockrill
