/*
 * Walks one JSON text in a single pass, with pos_ as a cursor into the caller's text. peek
 * classifies the next value by its first character, and the caller then makes the matching read or
 * the begin/next calls for an array or object. depth_ and the one shared at_first_ flag track
 * nesting: enter sets the flag and the first next_element or next_member clears it, so a comma is
 * required only between entries. Failures throw JsonReadError with a byte offset, which
 * text_position turns into a line and column.
 */
#include "format/json_reader.hpp"

#include <cstdint>
#include <utility>

#include "format/hex.hpp"
#include "format/text_encoding.hpp"

namespace stockrill {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The ASCII characters that stand for themselves in a string: all but the quote, the backslash and
// the control characters.
bool is_plain_ascii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
}

}  // namespace

TextPosition text_position(std::string_view text, std::size_t offset) {
  TextPosition position{1, 1};
  // An offset past the end is treated as the end of the text.
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++position.line;
      position.column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++position.column;
    }
  }
  return position;
}

JsonReader::JsonReader(std::string_view text) : text_(text) {
  // The mark is skipped by moving pos_, so error offsets still count from the start of the whole
  // text.
  if (text_.starts_with(byte_order_mark)) pos_ = byte_order_mark.size();
}

void JsonReader::fail_at(std::size_t offset, std::string message) {
  throw JsonReadError{offset, std::move(message)};
}

void JsonReader::skip_whitespace() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                 text_[pos_] == '\r')) {
    ++pos_;
  }
}

std::size_t JsonReader::offset() {
  skip_whitespace();
  return pos_;
}

JsonKind JsonReader::peek() {
  skip_whitespace();
  if (pos_ == text_.size()) fail_at(pos_, "unexpected end of text, expected a value");
  switch (text_[pos_]) {
    case '{':
      return JsonKind::Object;
    case '[':
      return JsonKind::Array;
    case '"':
      return JsonKind::String;
    case 't':
    case 'f':
      return JsonKind::Boolean;
    case 'n':
      return JsonKind::Null;
    default:
      // Only '-' or a digit can start a number, so a leading '+' or '.' fails here.
      if (text_[pos_] == '-' || is_digit(text_[pos_])) return JsonKind::Number;
      fail_at(pos_, "expected a value");
  }
}

void JsonReader::expect(char token, std::string_view what) {
  skip_whitespace();
  if (pos_ == text_.size()) fail_at(pos_, "unexpected end of text, expected " + std::string(what));
  if (text_[pos_] != token) fail_at(pos_, "expected " + std::string(what));
  ++pos_;
}

void JsonReader::enter(std::size_t at) {
  // With max_depth at 128, the 129th nested bracket or brace fails, at that bracket's offset.
  if (++depth_ > max_depth) {
    fail_at(at, "nesting deeper than " + std::to_string(max_depth) + " levels");
  }
  at_first_ = true;
}

void JsonReader::leave() {
  --depth_;
  // at_first_ is cleared so that, once a nested value closes, the enclosing array or object
  // requires a comma before its next entry.
  at_first_ = false;
}

void JsonReader::begin_array() {
  expect('[', "an array");
  enter(pos_ - 1);
}

bool JsonReader::next_element() {
  skip_whitespace();
  // The closing bracket is checked before any comma, so "[]" ends at once. In "[1,]" the comma is
  // read, and the caller's read of the missing element then fails on ']'.
  if (pos_ < text_.size() && text_[pos_] == ']') {
    ++pos_;
    leave();
    return false;
  }
  if (at_first_) {
    at_first_ = false;
  } else {
    expect(',', "',' or ']'");
  }
  return true;
}

void JsonReader::begin_object() {
  expect('{', "an object");
  enter(pos_ - 1);
}

std::optional<std::string> JsonReader::next_member() {
  skip_whitespace();
  if (pos_ < text_.size() && text_[pos_] == '}') {
    ++pos_;
    leave();
    return std::nullopt;
  }
  if (at_first_) {
    at_first_ = false;
  } else {
    expect(',', "',' or '}'");
  }
  skip_whitespace();
  // Checking for the quote here gives a missing name its own message instead of read_string's
  // "expected a string".
  if (pos_ == text_.size() || text_[pos_] != '"') {
    fail_at(pos_, pos_ == text_.size() ? "unexpected end of text, expected a member name"
                                       : "expected a member name (a string)");
  }
  std::string name = read_string();
  expect(':', "':' after the member name");
  return name;
}

std::string JsonReader::read_string() {
  expect('"', "a string");
  const std::size_t start = pos_ - 1;
  std::string out;
  while (true) {
    // Multi-byte sequences never contain a quote, a backslash or a control character, so each
    // lies whole inside one run of the bytes that are none of these.
    const std::size_t run = pos_;
    bool ascii = true;
    // Bytes from 0x80 up are passed over but flag the run for a UTF-8 check. The scan stops at a
    // quote, a backslash, a control character or the end.
    for (; pos_ < text_.size(); ++pos_) {
      if (static_cast<unsigned char>(text_[pos_]) >= 0x80) {
        ascii = false;
      } else if (!is_plain_ascii(text_[pos_])) {
        break;
      }
    }
    if (!ascii && !is_valid_utf8(text_.substr(run, pos_ - run))) {
      fail_at(run, "invalid UTF-8 in a string");
    }
    out.append(text_, run, pos_ - run);
    // The error points at the opening quote, not at the end of the text.
    if (pos_ == text_.size()) fail_at(start, "unterminated string");
    const char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      return out;
    }
    if (c == '\\') {
      read_escape(out);
    } else {
      fail_at(pos_, "control character in a string (it must be escaped)");
    }
  }
}

void JsonReader::read_escape(std::string& out) {
  const std::size_t start = pos_;
  ++pos_;
  if (pos_ == text_.size()) fail_at(start, "unterminated string");
  const char c = text_[pos_++];
  switch (c) {
    case '"':
    case '\\':
    case '/':
      out += c;
      return;
    case 'b':
      out += '\b';
      return;
    case 'f':
      out += '\f';
      return;
    case 'n':
      out += '\n';
      return;
    case 'r':
      out += '\r';
      return;
    case 't':
      out += '\t';
      return;
    case 'u':
      break;
    default:
      fail_at(start, "invalid escape in a string");
  }
  char32_t code_point = read_hex4();
  if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
    fail_at(start, "unpaired surrogate in a \\u escape");
  }
  if (code_point >= 0xD800 && code_point <= 0xDBFF) {
    if (!text_.substr(pos_).starts_with("\\u"))
      fail_at(start, "unpaired surrogate in a \\u escape");
    pos_ += 2;
    const char32_t low = read_hex4();
    if (low < 0xDC00 || low > 0xDFFF) fail_at(start, "unpaired surrogate in a \\u escape");
    code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, code_point);
}

char32_t JsonReader::read_hex4() {
  const std::size_t start = pos_ - 2;
  char32_t value = 0;
  for (int i = 0; i < 4; ++i, ++pos_) {
    if (pos_ == text_.size()) fail_at(start, "invalid \\u escape");
    const int digit = hex_digit_value(text_[pos_]);
    if (digit < 0) fail_at(start, "invalid \\u escape");
    value = value << 4 | static_cast<char32_t>(digit);
  }
  return value;
}

std::string_view JsonReader::read_number() {
  if (peek() != JsonKind::Number) fail_at(pos_, "expected a number");
  const std::size_t start = pos_;
  const auto digits = [this, start] {
    if (pos_ == text_.size() || !is_digit(text_[pos_])) fail_at(start, "invalid number");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  };
  if (text_[pos_] == '-') ++pos_;
  // A leading 0 takes no more digits, so in "01" the number ends after the 0 and the 1 fails at
  // the caller's next token.
  if (pos_ < text_.size() && text_[pos_] == '0') {
    ++pos_;
  } else {
    digits();
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    digits();
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    digits();
  }
  return text_.substr(start, pos_ - start);
}

void JsonReader::read_literal(std::string_view literal) {
  // peek looks only at the first letter, so text such as "tru" or "nil" fails here.
  if (!text_.substr(pos_).starts_with(literal)) fail_at(pos_, "expected a value");
  pos_ += literal.size();
}

void JsonReader::skip_value() {
  // The recursion below goes no deeper than max_depth, because enter refuses deeper nesting.
  switch (peek()) {
    case JsonKind::Object:
      begin_object();
      while (next_member()) skip_value();
      return;
    case JsonKind::Array:
      begin_array();
      while (next_element()) skip_value();
      return;
    case JsonKind::String:
      read_string();
      return;
    case JsonKind::Number:
      read_number();
      return;
    case JsonKind::Boolean:
      read_literal(text_[pos_] == 't' ? "true" : "false");
      return;
    case JsonKind::Null:
      read_literal("null");
      return;
  }
}

void JsonReader::end_of_text() {
  skip_whitespace();
  if (pos_ != text_.size()) fail_at(pos_, "unexpected text after the JSON value");
}

}  // namespace stockrill
