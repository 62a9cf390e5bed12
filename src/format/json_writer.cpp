/*
 * Turns calls into JSON text appended straight to the sink's string. Each call that starts a token
 * goes through begin_value or begin_element. These end the sink's current value, then add a comma
 * when the container at the current level already has an element, and in the Pretty style a new
 * indented line. key sets after_key_ so that the member's value follows on the same line. open and
 * close move level_ and keep has_elements_ in step with it.
 */
#include "format/json_writer.hpp"

#include <cmath>
#include <cstddef>

#include "format/json_text.hpp"

namespace stockrill {

JsonWriter::JsonWriter(TextSink& out, JsonStyle style, int depth, NonFiniteNumbers non_finite)
    : sink_(out), out_(out.text()), style_(style), depth_(depth), non_finite_(non_finite) {}

void JsonWriter::begin_object() {
  open('{');
}
void JsonWriter::end_object() {
  close('}');
}
void JsonWriter::begin_array() {
  open('[');
}
void JsonWriter::end_array() {
  close(']');
}

void JsonWriter::key(std::string_view name) {
  begin_element();
  append_json_string(name, out_);
  out_ += ':';
  if (style_ == JsonStyle::Pretty) out_ += ' ';
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  begin_value();
  append_json_string(text, out_);
}

void JsonWriter::integer(std::int64_t value) {
  begin_value();
  append_json_integer(value, out_);
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  begin_value();
  append_json_unsigned(value, out_);
}

void JsonWriter::number(double value) {
  if (non_finite_ == NonFiniteNumbers::Text && !std::isfinite(value)) {
    // string() runs its own begin_value, so returning here keeps the separator from being written
    // twice. In the Null mode, append_json_number writes null.
    string(std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity");
    return;
  }
  begin_value();
  append_json_number(value, out_);
}

void JsonWriter::boolean(bool value) {
  begin_value();
  out_ += value ? std::string_view("true") : std::string_view("false");
}

void JsonWriter::null() {
  begin_value();
  out_ += std::string_view("null");
}

void JsonWriter::timestamp(const Timestamp& value) {
  begin_value();
  out_ += '"';
  append_rfc3339(value, out_);
  out_ += '"';
}

void JsonWriter::begin_value() {
  // A member's value follows its key directly, as in "a": 1, with no comma or line break before
  // it.
  if (after_key_) {
    after_key_ = false;
  } else {
    begin_element();
  }
}

// Every token but a member's value begins here or in `close`, which first end the sink's value
// before it: a chunk ends between tokens, never inside a string, and passes the bound by at most
// one member.
void JsonWriter::begin_element() {
  sink_.end_value();
  // Level 0 is the top value, which never needs a comma or a line of its own.
  if (level_ == 0) return;
  if (has_elements_[static_cast<std::size_t>(level_)]) {
    out_ += ',';
  } else {
    has_elements_[static_cast<std::size_t>(level_)] = true;
  }
  if (style_ == JsonStyle::Pretty) new_line(level_);
}

void JsonWriter::open(char bracket) {
  begin_value();
  ++level_;
  // has_elements_ grows only when a new depth is reached. The reset matters because an earlier
  // container at this level may have left its entry true.
  if (has_elements_.size() <= static_cast<std::size_t>(level_)) has_elements_.push_back(false);
  has_elements_[static_cast<std::size_t>(level_)] = false;
  out_ += bracket;
}

void JsonWriter::close(char bracket) {
  sink_.end_value();
  // An empty container closes right after its opening bracket, as [] or {}. Otherwise its closing
  // bracket goes on a new line at the parent's indentation.
  if (style_ == JsonStyle::Pretty && has_elements_[static_cast<std::size_t>(level_)]) {
    new_line(level_ - 1);
  }
  --level_;
  out_ += bracket;
}

void JsonWriter::new_line(int level) {
  out_ += '\n';
  // Two spaces per level on top of the starting depth: depth_ 1 at level 2 gives 6 spaces.
  out_.append(2 * static_cast<std::size_t>(depth_ + level), ' ');
}

}  // namespace stockrill
