#include "cli/standard_streams.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace stockrill {
namespace {

constexpr int input_fd = 0;
constexpr int output_fd = 1;

std::atomic<bool> output_closed{false};

CliError system_error(int error) { return CliError{std::generic_category().message(error)}; }

#ifdef _WIN32
// Without binary mode the C runtime turns "\n" into "\r\n" on output and stops reading input at
// a Ctrl-Z byte.
void use_binary_mode(int fd) { _setmode(fd, _O_BINARY); }
long read_some(void* buffer, std::size_t size) {
  return _read(input_fd, buffer, static_cast<unsigned>(size));
}
long write_some(const void* buffer, std::size_t size) {
  return _write(output_fd, buffer, static_cast<unsigned>(size));
}
#else
void use_binary_mode(int) {}
long read_some(void* buffer, std::size_t size) { return ::read(input_fd, buffer, size); }
long write_some(const void* buffer, std::size_t size) { return ::write(output_fd, buffer, size); }
#endif

}  // namespace

std::expected<std::vector<std::uint8_t>, CliError> read_standard_input() {
  use_binary_mode(input_fd);
  std::vector<std::uint8_t> input;
  std::array<std::uint8_t, 65536> block;
  while (true) {
    const long count = read_some(block.data(), block.size());
    if (count > 0) {
      input.insert(input.end(), block.begin(), block.begin() + count);
    } else if (count == 0) {
      return input;
    } else if (errno == EBADF) {
      return input;
    } else if (errno != EINTR) {
      return std::unexpected(system_error(errno));
    }
  }
}

std::expected<void, CliError> write_standard_output(std::string_view text) {
  use_binary_mode(output_fd);
  while (!text.empty()) {
    const long count = write_some(text.data(), text.size());
    if (count >= 0) {
      text.remove_prefix(static_cast<std::size_t>(count));
    } else if (errno != EINTR) {
      const int error = errno;
      if (error == EPIPE || error == EBADF) output_closed = true;
      return std::unexpected(
          CliError{"Failed to write to standard output: " + system_error(error).message});
    }
  }
  return {};
}

bool standard_output_closed() { return output_closed; }

}  // namespace stockrill
