#include "format/table_writer.hpp"

#include <cmath>

#include "format/json_text.hpp"

namespace stockrill {
namespace {

void append_csv_field(std::string_view value, std::string& out) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += value;
    return;
  }
  out += '"';
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_tsv_field(std::string_view value, std::string& out) {
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

// A spreadsheet reads a cell that begins with one of these as a formula (a tab or carriage return
// may stand before one), and a formula can fetch from the network or run commands.
bool may_read_as_formula(std::string_view value) {
  return !value.empty() &&
         std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos;
}

}  // namespace

TableWriter::TableWriter(TextSink& out, TableFormat format)
    : sink_(out), out_(out.text()), format_(format) {}

// Ends the sink's value before each field and row end: a chunk ends between fields.
void TableWriter::begin_field() {
  sink_.end_value();
  if (row_started_) out_ += format_ == TableFormat::Csv ? ',' : '\t';
  row_started_ = true;
}

void TableWriter::text(std::string_view value) {
  begin_field();
  std::string guarded;
  if (may_read_as_formula(value)) {
    guarded = "'" + std::string(value);
    value = guarded;
  }
  if (format_ == TableFormat::Csv) {
    append_csv_field(value, out_);
  } else {
    append_tsv_field(value, out_);
  }
}

void TableWriter::integer(std::int64_t value) {
  begin_field();
  append_json_integer(value, out_);
}

void TableWriter::number(double value) {
  begin_field();
  if (std::isfinite(value)) append_json_number(value, out_);
}

void TableWriter::boolean(bool value) {
  begin_field();
  out_ += value ? "true" : "false";
}

void TableWriter::timestamp(const Timestamp& value) {
  begin_field();
  append_rfc3339(value, out_);
}

void TableWriter::empty() {
  begin_field();
}

void TableWriter::end_row() {
  sink_.end_value();
  out_ += format_ == TableFormat::Csv ? "\r\n" : "\n";
  row_started_ = false;
}

}  // namespace stockrill
