/*
 * Opens a path as a binary stdio stream. On Windows this goes CreateFileW, then a CRT descriptor,
 * then a FILE*; elsewhere open, an optional fstat check, then fdopen. Each failure closes what was
 * acquired so far and returns the error's text.
 */
#include "format/open_file.hpp"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace stockrill {

std::expected<std::FILE*, std::string> open_for_reading(const std::filesystem::path& path,
                                                        FileKinds kinds) {
#ifdef _WIN32
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(std::system_category().message(static_cast<int>(GetLastError())));
  }
  // The type is read from the handle already opened, so the check applies to the file actually
  // being read.
  if (kinds == FileKinds::RegularOnly && GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return std::unexpected(std::string(not_a_regular_file));
  }
  // From here on the descriptor owns the handle, and closing it with _close releases both.
  int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (descriptor == -1) {
    CloseHandle(handle);
    // The message returned is the generic text for EBADF.
    return std::unexpected(std::generic_category().message(EBADF));
  }
  std::FILE* file = _fdopen(descriptor, "rb");
  if (file == nullptr) {
    _close(descriptor);
    return std::unexpected(std::generic_category().message(errno));
  }
  return file;
#else
  // O_NONBLOCK lets open return at once on a FIFO with no writer, which fstat then refuses.
  const int flags =
      kinds == FileKinds::RegularOnly ? O_RDONLY | O_CLOEXEC | O_NONBLOCK : O_RDONLY | O_CLOEXEC;
  const int descriptor = open(path.c_str(), flags);
  if (descriptor < 0) return std::unexpected(std::generic_category().message(errno));
  struct stat status {};
  if (kinds == FileKinds::RegularOnly &&
      (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
    close(descriptor);
    return std::unexpected(std::string(not_a_regular_file));
  }
  // Reads of a regular file do not wait in any mode; the stream gets the usual one.
  if ((flags & O_NONBLOCK) != 0) fcntl(descriptor, F_SETFL, O_RDONLY);
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) {
    // errno is saved first because close may overwrite it.
    const int error = errno;
    close(descriptor);
    return std::unexpected(std::generic_category().message(error));
  }
  return file;
#endif
}

}  // namespace stockrill
