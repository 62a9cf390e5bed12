#include "format/replace_file.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace stockrill {
namespace {

std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::string_view contents) {
#ifdef _WIN32
  std::FILE* file = _wfopen(path.c_str(), L"wb");
#else
  std::FILE* file = std::fopen(path.c_str(), "wb");
#endif
  if (file == nullptr) return std::unexpected(std::generic_category().message(errno));
  const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size() &&
                       std::fflush(file) == 0;
  const int write_error = errno;
  if (std::fclose(file) != 0 && written) {
    return std::unexpected(std::generic_category().message(errno));
  }
  if (!written) return std::unexpected(std::generic_category().message(write_error));
  return {};
}

// Replaces `to` by `from` in one step.
std::expected<void, std::string> rename_over(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
#ifdef _WIN32
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
    return std::unexpected(std::system_category().message(static_cast<int>(GetLastError())));
  }
#else
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return std::unexpected(std::generic_category().message(errno));
  }
#endif
  return {};
}

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view contents) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  std::expected<void, std::string> result = write_new_file(temporary, contents);
  if (result) result = rename_over(temporary, path);
  if (!result) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
  }
  return result;
}

}  // namespace stockrill
