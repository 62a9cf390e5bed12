#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/text_sink.hpp"
#include "format/timestamp.hpp"

namespace stockrill {

enum class JsonStyle { Compact, Pretty };

// What a number that JSON cannot write (NaN or an infinity) becomes: null, or the string "NaN",
// "Infinity" or "-Infinity".
enum class NonFiniteNumbers { Null, Text };

// Writes one JSON value into a caller's sink, supplying the separators of the layout: nothing
// between tokens in the Compact style; in the Pretty style each element or member on its own line
// indented two spaces per level, "key": value, and [] or {} for empty containers. Each token
// ends a value of the sink, which passes the text on in chunks.
class JsonWriter {
 public:
  // In the Pretty style, `depth` is the indentation level of the line on which the value starts.
  JsonWriter(TextSink& out, JsonStyle style, int depth = 0,
             NonFiniteNumbers non_finite = NonFiniteNumbers::Null);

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

  // A value written by its C++ type: text as a string, bool, an integer, a floating-point number,
  // a Timestamp, and an empty optional as null.
  void value(std::string_view text) { string(text); }
  template <class T>
    requires std::same_as<T, bool>
  void value(T flag) {
    boolean(flag);
  }
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  void value(T whole) {
    if constexpr (std::signed_integral<T>) {
      integer(whole);
    } else {
      unsigned_integer(whole);
    }
  }
  template <std::floating_point T>
  void value(T real) {
    number(real);
  }
  void value(const Timestamp& time) { timestamp(time); }
  template <class T>
  void value(const std::optional<T>& optional) {
    if (optional) {
      value(*optional);
    } else {
      null();
    }
  }

  // An object member: its key, then `value` as above.
  template <class T>
  void member(std::string_view name, const T& member_value) {
    key(name);
    value(member_value);
  }

 private:
  void begin_value();
  void begin_element();
  void open(char bracket);
  void close(char bracket);
  void new_line(int level);

  TextSink& sink_;
  std::string& out_;
  JsonStyle style_;
  int depth_;
  NonFiniteNumbers non_finite_;
  // Containers open around the current position; element n tells whether the container at
  // level n already has an element. A save's dump nests as deep as its values do.
  int level_ = 0;
  std::vector<std::uint8_t> has_elements_ = std::vector<std::uint8_t>(1);
  bool after_key_ = false;
};

}  // namespace stockrill
