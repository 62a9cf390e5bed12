#include "stockpiles/parse.hpp"

#include <cstdio>
#include <memory>
#include <system_error>

#include "format/open_file.hpp"
#include "format/path_text.hpp"
#include "reader/byte_source.hpp"
#include "stockpiles/extract.hpp"

namespace stockrill {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::expected<Save, StockpileError> with_parse_error(std::expected<Save, SaveReadFailure> save) {
  if (!save)
    return std::unexpected(
        StockpileError{StockpileError::Kind::ParseError, save.error().to_string()});
  return std::move(*save);
}

std::expected<std::vector<Stockpile>, StockpileError> stockpiles_of(
    const std::expected<Save, StockpileError>& save) {
  if (!save) return std::unexpected(save.error());
  return extract_stockpiles(save->properties);
}

}  // namespace

std::string StockpileError::to_string() const {
  switch (kind) {
    case Kind::FileNotFound:
      return "File not found: " + detail;
    case Kind::Io:
      return "IO error: " + detail;
    case Kind::ParseError:
      return "Failed to parse save file: " + detail;
  }
  return detail;
}

std::expected<Save, StockpileError> read_save_file(const std::filesystem::path& path) {
  std::error_code status_error;
  const std::filesystem::file_status status = std::filesystem::status(path, status_error);
  if (status_error) {
    return std::unexpected(
        StockpileError{StockpileError::Kind::FileNotFound, path_display_text(path)});
  }

  std::expected<std::FILE*, std::string> opened = open_for_reading(path);
  if (!opened) return std::unexpected(StockpileError{StockpileError::Kind::Io, opened.error()});
  const std::unique_ptr<std::FILE, FileCloser> file(*opened);

  // A size that cannot be had only costs the cursor some growth of its record.
  std::size_t size_hint = 0;
  if (std::filesystem::is_regular_file(status)) {
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(path, size_error);
    if (!size_error) size_hint = static_cast<std::size_t>(size);
  }

  FileSource source(file.get());
  return with_parse_error(read_save(source, size_hint));
}

std::expected<Save, StockpileError> read_save_bytes(std::span<const std::uint8_t> bytes) {
  return with_parse_error(read_save(bytes));
}

std::expected<std::vector<Stockpile>, StockpileError> parse_file(
    const std::filesystem::path& path) {
  return stockpiles_of(read_save_file(path));
}

std::expected<std::vector<Stockpile>, StockpileError> parse_bytes(
    std::span<const std::uint8_t> bytes) {
  return stockpiles_of(read_save_bytes(bytes));
}

}  // namespace stockrill
