#include "cli/standard_streams.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "reader/save_read_error.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace stockrill {
namespace {

constexpr int input_fd = 0;
constexpr int output_fd = 1;
constexpr int error_fd = 2;

std::atomic<bool> output_closed{false};

// The most one read asks for, within what every platform's read takes.
constexpr std::size_t max_read = std::size_t{1} << 30;

#ifdef _WIN32
// The C runtime gives EINVAL for a pipe whose reading end was closed; the operating system's own
// code tells it apart (ERROR_NO_DATA on Windows, ERROR_PIPE_NOT_CONNECTED under Wine).
std::error_code errno_code() {
  const unsigned long code = _doserrno;
  if (code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED || code == ERROR_BROKEN_PIPE) {
    return std::make_error_code(std::errc::broken_pipe);
  }
  return {errno, std::generic_category()};
}

long read_from_input(void* buffer, std::size_t size) {
  return _read(input_fd, buffer, static_cast<unsigned>(std::min(size, max_read)));
}

std::size_t remaining_input_size() {
  struct _stat64 status {};
  if (_fstat64(input_fd, &status) != 0 || (status.st_mode & _S_IFREG) == 0) return 0;
  const __int64 position = _lseeki64(input_fd, 0, SEEK_CUR);
  return position < 0 || position >= status.st_size
             ? 0
             : static_cast<std::size_t>(status.st_size - position);
}
long write_some(int fd, const void* buffer, std::size_t size) {
  return _write(fd, buffer, static_cast<unsigned>(size));
}

HANDLE console_of(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

// Invalid UTF-8 becomes U+FFFD.
std::wstring utf16_of(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), size);
  wide.resize(static_cast<std::size_t>(length));
  return wide;
}

std::error_code write_console(HANDLE console, std::string_view text) {
  const std::wstring wide = utf16_of(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(console, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr)) {
      return {static_cast<int>(GetLastError()), std::system_category()};
    }
    rest.remove_prefix(written);
  }
  return {};
}
#else
std::error_code errno_code() {
  return {errno, std::generic_category()};
}

long read_from_input(void* buffer, std::size_t size) {
  return ::read(input_fd, buffer, std::min(size, max_read));
}

std::size_t remaining_input_size() {
  struct stat status {};
  if (fstat(input_fd, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  const off_t position = lseek(input_fd, 0, SEEK_CUR);
  return position < 0 || position >= status.st_size
             ? 0
             : static_cast<std::size_t>(status.st_size - position);
}
long write_some(int fd, const void* buffer, std::size_t size) {
  return ::write(fd, buffer, size);
}
#endif

// The error of a failed write; empty once the whole text is written.
std::error_code write_all(int fd, std::string_view text) {
#ifdef _WIN32
  if (const HANDLE console = console_of(fd)) return write_console(console, text);
#endif
  while (!text.empty()) {
    const long count = write_some(fd, text.data(), text.size());
    if (count >= 0) {
      text.remove_prefix(static_cast<std::size_t>(count));
    } else if (errno != EINTR) {
      return errno_code();
    }
  }
  return {};
}

// A failed write of standard output; a closed output is noted for `standard_output_closed`.
std::expected<void, CliError> write_failure(std::error_code error) {
  if (error == std::errc::broken_pipe || error == std::errc::bad_file_descriptor) {
    output_closed = true;
  }
  return std::unexpected(CliError{"Failed to write to standard output: " + error.message()});
}

// Standard output as the destination of a document; a failed write throws its report.
class StandardOutput final : public TextDestination {
 public:
  void take(std::string_view text) override {
    const std::error_code error = write_all(output_fd, text);
    if (error) throw WriteFailure(write_failure(error).error().message);
  }
};

#ifdef _WIN32
bool is_terminal(int fd) {
  return console_of(fd) != nullptr;
}
#else
bool is_terminal(int fd) {
  return isatty(fd) == 1;
}
#endif

}  // namespace

#ifdef _WIN32
// In text mode the C runtime writes "\n" as "\r\n" and ends input at a Ctrl-Z byte.
void use_binary_standard_streams() {
  for (const int fd : {input_fd, output_fd, error_fd}) _setmode(fd, _O_BINARY);
}
#else
void use_binary_standard_streams() {}
#endif

std::size_t StandardInput::read_some(std::uint8_t* out, std::size_t size) {
  for (;;) {
    const long count = read_from_input(out, size);
    if (count > 0) return static_cast<std::size_t>(count);
    if (count == 0 || errno == EBADF) return 0;
    if (errno != EINTR) throw SaveReadError(SaveReadError::Kind::Io, errno_code().message());
  }
}

std::size_t StandardInput::size_hint() {
  return remaining_input_size();
}

std::expected<void, CliError> write_standard_output(std::string_view text) {
  const std::error_code error = write_all(output_fd, text);
  if (!error) return {};
  return write_failure(error);
}

std::expected<void, CliError> write_standard_output(const TextWrite& write) {
  StandardOutput output;
  std::expected<void, std::string> written = write_document(output, write);
  if (!written) return std::unexpected(CliError{std::move(written.error())});
  return {};
}

#ifdef _WIN32
std::expected<void, CliError> check_standard_output() {
  return {};
}
#else
// A pipe whose reading end was closed polls as an error (POLLERR, POLLHUP on some systems), a
// closed descriptor as invalid; a file or a terminal that can take output does neither.
std::expected<void, CliError> check_standard_output() {
  pollfd output{.fd = output_fd, .events = 0, .revents = 0};
  if (poll(&output, 1, 0) != 1) return {};
  if ((output.revents & POLLNVAL) != 0) {
    return write_failure(std::make_error_code(std::errc::bad_file_descriptor));
  }
  if ((output.revents & (POLLERR | POLLHUP)) != 0) {
    return write_failure(std::make_error_code(std::errc::broken_pipe));
  }
  return {};
}
#endif

void write_standard_error(std::string_view text) {
  [[maybe_unused]] const std::error_code error = write_all(error_fd, text);
}

bool standard_input_is_terminal() {
  return is_terminal(input_fd);
}

bool standard_error_is_terminal() {
  return is_terminal(error_fd);
}

bool standard_output_closed() {
  return output_closed;
}

}  // namespace stockrill
