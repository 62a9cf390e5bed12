#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/text_sink.hpp"
#include "format/timestamp.hpp"

namespace stockrill {

// Text tables for spreadsheets, UTF-8 without a byte-order mark.
// Csv: fields separated by commas, rows ended by CR LF; a field holding a comma, a double quote,
// a CR or a LF is put in double quotes, its double quotes doubled (RFC 4180).
// Tsv: fields separated by tabs, rows ended by LF; fields are never quoted, and a backslash, tab,
// LF or CR in a text is written \\, \t, \n or \r, so that every row stays one line of cells.
// In both, a text that begins with =, +, -, @, a tab or a CR gets a leading ', so that a
// spreadsheet shows it as text and never runs it as a formula; numbers are written as they are.
enum class TableFormat { Csv, Tsv };

// Writes rows of fields into a caller's sink, supplying separators, quoting and escapes; each
// field ends a value of the sink.
class TableWriter {
 public:
  TableWriter(TextSink& out, TableFormat format);

  void text(std::string_view value);
  void integer(std::int64_t value);
  // As in the JSON output (0.25, 1.0, 1e-6); an empty field for NaN and the infinities.
  void number(double value);
  // true or false, as in the JSON output.
  void boolean(bool value);
  // RFC 3339, as in the JSON output.
  void timestamp(const Timestamp& value);
  void empty();
  void end_row();

  // A field written by its C++ type, as JsonWriter::value writes a value: text, an integer, a
  // floating-point number, a Timestamp, and an empty optional as an empty field.
  void value(std::string_view field) { text(field); }
  void value(std::int64_t whole) { integer(whole); }
  void value(double real) { number(real); }
  void value(const Timestamp& time) { timestamp(time); }
  template <class T>
  void value(const std::optional<T>& optional) {
    if (optional) {
      value(*optional);
    } else {
      empty();
    }
  }

 private:
  void begin_field();

  TextSink& sink_;
  std::string& out_;
  TableFormat format_;
  bool row_started_ = false;
};

}  // namespace stockrill
