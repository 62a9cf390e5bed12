#include "stockpiles/parse.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <type_traits>

#include "reader/byte_source.hpp"
#include "reader/read_save.hpp"
#include "reader/text_encoding.hpp"
#include "stockpiles/extract.hpp"

namespace stockrill {
namespace {

// The path as the caller gave it, readable whatever bytes it holds.
std::string display_text(const std::filesystem::path& path) {
  std::string text;
  if constexpr (std::is_same_v<std::filesystem::path::value_type, char>) {
    const std::string& native = path.native();
    append_utf8_lossy(text, reinterpret_cast<const std::uint8_t*>(native.data()), native.size());
  } else {
    const std::u8string utf8 = path.u8string();
    text.assign(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  }
  return text;
}

std::FILE* open_for_reading(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::expected<std::vector<Stockpile>, StockpileError> stockpiles_of(
    std::expected<Save, SaveReadFailure> save) {
  if (!save) return std::unexpected(StockpileError{StockpileError::Kind::ParseError,
                                                   save.error().to_string()});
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

std::expected<std::vector<Stockpile>, StockpileError> parse_file(
    const std::filesystem::path& path) {
  std::error_code status_error;
  const std::filesystem::file_status status = std::filesystem::status(path, status_error);
  if (status_error) {
    return std::unexpected(StockpileError{StockpileError::Kind::FileNotFound, display_text(path)});
  }

  const std::unique_ptr<std::FILE, FileCloser> file(open_for_reading(path));
  if (!file) {
    const int open_error = errno;
    return std::unexpected(
        StockpileError{StockpileError::Kind::Io, std::generic_category().message(open_error)});
  }

  // A size that cannot be had only costs the cursor some growth of its record.
  std::size_t size_hint = 0;
  if (std::filesystem::is_regular_file(status)) {
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(path, size_error);
    if (!size_error) size_hint = static_cast<std::size_t>(size);
  }

  FileSource source(file.get());
  return stockpiles_of(read_save(source, size_hint));
}

std::expected<std::vector<Stockpile>, StockpileError> parse_bytes(
    std::span<const std::uint8_t> bytes) {
  return stockpiles_of(read_save(bytes));
}

}  // namespace stockrill
