// libFuzzer entry for the table writer. The first byte chooses CSV (even) or TSV (odd); the rest
// is a list of cells and row ends, each led by a byte that says which (see next_step). Whatever the
// cells, the table must read back to them: CSV by RFC 4180 (quoted fields, doubled quotes, CR LF),
// TSV by lines that split at tabs and undo the four escapes, with no CR left in a line. A text
// cell that begins with = + - @, a tab or a CR may come back behind a ' (cells made safe from
// spreadsheet formulas), so the property holds with and without that rule.

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/json_text.hpp"
#include "format/table_writer.hpp"
#include "format/text_sink.hpp"

namespace {

using stockrill::TableFormat;
using stockrill::TableWriter;
using stockrill::TextSink;
using Rows = std::vector<std::vector<std::string>>;

struct Cell {
  std::string text;
  bool is_text = false;
};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ == size_; }
  std::uint8_t byte() { return empty() ? 0 : data_[at_++]; }
  template <class T>
  T value() {
    T v{};
    const std::size_t n = std::min(sizeof(T), size_ - at_);
    std::memcpy(&v, data_ + at_, n);
    at_ += n;
    return v;
  }
  std::string_view text(std::size_t length) {
    length = std::min(length, size_ - at_);
    std::string_view t(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return t;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Writes one cell or ends the row, as the next byte says, and returns the cell's expected text;
// nothing for a row end.
std::optional<Cell> next_step(Input& in, TableWriter& writer) {
  std::string out;
  switch (in.byte() % 7) {
    case 0: {
      const std::string_view text = in.text(in.byte());
      writer.text(text);
      return Cell{std::string(text), true};
    }
    case 1: {
      const auto value = in.value<std::int64_t>();
      writer.integer(value);
      stockrill::append_json_integer(value, out);
      return Cell{out};
    }
    case 2: {
      const auto value = in.value<double>();
      writer.number(value);
      if (std::isfinite(value)) stockrill::append_json_number(value, out);
      return Cell{out};
    }
    case 3: {
      const bool value = (in.byte() & 1) != 0;
      writer.boolean(value);
      return Cell{value ? "true" : "false"};
    }
    case 4: {
      // Up to the end of the year 9999.
      const auto seconds = static_cast<std::int64_t>(in.value<std::uint64_t>() % 253402300800);
      const stockrill::Timestamp value{std::chrono::sys_seconds(std::chrono::seconds(seconds)),
                                       in.value<std::uint32_t>() % 1000000000};
      writer.timestamp(value);
      stockrill::append_rfc3339(value, out);
      return Cell{out};
    }
    case 5:
      writer.empty();
      return Cell{};
    default:
      return std::nullopt;
  }
}

// CSV by RFC 4180: every record ends in CR LF; a field is quoted (quotes doubled inside) or holds
// no quote, CR or LF.
std::optional<Rows> read_csv(std::string_view table) {
  Rows rows;
  std::vector<std::string> row;
  while (!table.empty()) {
    std::string field;
    if (table.front() == '"') {
      table.remove_prefix(1);
      while (true) {
        const std::size_t quote = table.find('"');
        if (quote == std::string_view::npos) return std::nullopt;
        field += table.substr(0, quote);
        table.remove_prefix(quote + 1);
        if (table.empty() || table.front() != '"') break;
        field += '"';
        table.remove_prefix(1);
      }
    } else {
      const std::size_t end = table.find_first_of(",\r\n\"");
      if (end == std::string_view::npos) return std::nullopt;
      field = table.substr(0, end);
      table.remove_prefix(end);
    }
    row.push_back(std::move(field));
    if (table.starts_with(',')) {
      table.remove_prefix(1);
    } else if (table.starts_with("\r\n")) {
      table.remove_prefix(2);
      rows.push_back(std::move(row));
      row.clear();
    } else {
      return std::nullopt;
    }
  }
  return rows;
}

std::optional<char> unescaped(char c) {
  switch (c) {
    case '\\':
      return '\\';
    case 't':
      return '\t';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    default:
      return std::nullopt;
  }
}

// TSV: every line ends in LF and holds no CR; fields split at tabs; a backslash starts one of
// the escapes \\ \t \n \r.
std::optional<Rows> read_tsv(std::string_view table) {
  Rows rows;
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = table.substr(0, end);
    table.remove_prefix(end + 1);
    if (line.find('\r') != std::string_view::npos) return std::nullopt;
    std::vector<std::string> row(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\t') {
        row.emplace_back();
      } else if (line[i] != '\\') {
        row.back() += line[i];
      } else {
        // A backslash at the end of a line starts no escape.
        const std::optional<char> c = ++i < line.size() ? unescaped(line[i]) : std::nullopt;
        if (!c) return std::nullopt;
        row.back() += *c;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool formula_like(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// A text that a spreadsheet would take for a formula comes back behind a ', anything else as given.
bool reads_back(const std::string& read, const Cell& given) {
  if (given.is_text && formula_like(given.text)) return read == "'" + given.text;
  return read == given.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const TableFormat format = (in.byte() & 1) != 0 ? TableFormat::Tsv : TableFormat::Csv;
  std::string table;
  TextSink table_sink(table);
  TableWriter writer(table_sink, format);
  std::vector<std::vector<Cell>> given(1);
  while (!in.empty()) {
    std::optional<Cell> cell = next_step(in, writer);
    if (cell) {
      given.back().push_back(std::move(*cell));
    } else if (!given.back().empty()) {  // a row without cells reads as one empty cell
      writer.end_row();
      given.emplace_back();
    }
  }
  if (given.back().empty()) {
    given.pop_back();
  } else {
    writer.end_row();
  }

  const std::optional<Rows> read = format == TableFormat::Csv ? read_csv(table) : read_tsv(table);
  if (!read || read->size() != given.size()) std::abort();
  for (std::size_t r = 0; r < given.size(); ++r) {
    if ((*read)[r].size() != given[r].size()) std::abort();
    for (std::size_t c = 0; c < given[r].size(); ++c) {
      if (!reads_back((*read)[r][c], given[r][c])) std::abort();
    }
  }
  return 0;
}
