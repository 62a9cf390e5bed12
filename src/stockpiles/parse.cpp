#include "stockpiles/parse.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "format/text_encoding.hpp"
#include "reader/byte_source.hpp"
#include "reader/read_save.hpp"
#include "stockpiles/extract.hpp"

namespace stockrill {
namespace {

// The path as the caller gave it, readable whatever bytes it holds.
std::string display_text(const std::filesystem::path& path) {
  std::string text;
#ifdef _WIN32
  // Windows paths are UTF-16; the user typed them in that form.
  const std::u8string utf8 = path.u8string();
  text.assign(reinterpret_cast<const char*>(utf8.data()), utf8.size());
#else
  const std::string& native = path.native();
  append_utf8_lossy(text, reinterpret_cast<const std::uint8_t*>(native.data()), native.size());
#endif
  return text;
}

// Opens a file for binary reading, or gives the platform's description of why
// it could not be opened.
std::expected<std::FILE*, std::string> open_for_reading(const std::filesystem::path& path) {
#ifdef _WIN32
  // The game saves by renaming a new file over the old one; sharing delete and
  // write access lets that rename go through while we read.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(std::system_category().message(static_cast<int>(GetLastError())));
  }
  int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (descriptor == -1) {
    CloseHandle(handle);
    return std::unexpected(std::generic_category().message(EBADF));
  }
  std::FILE* file = _fdopen(descriptor, "rb");
  if (file == nullptr) {
    _close(descriptor);
    return std::unexpected(std::generic_category().message(errno));
  }
  return file;
#else
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::unexpected(std::generic_category().message(errno));
  return file;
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
  return stockpiles_of(read_save(source, size_hint));
}

std::expected<std::vector<Stockpile>, StockpileError> parse_bytes(
    std::span<const std::uint8_t> bytes) {
  return stockpiles_of(read_save(bytes));
}

}  // namespace stockrill
