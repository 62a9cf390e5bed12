/*
 * Reads bytes from a C stream, retrying interrupted reads and reporting other stream errors as an
 * Io SaveReadError.
 */
#include "reader/byte_source.hpp"

#include <cerrno>
#include <system_error>

#include "reader/save_read_error.hpp"

namespace stockrill {

std::size_t FileSource::read_some(std::uint8_t* out, std::size_t size) {
  for (;;) {
    // Cleared first so that a failure which sets no errno reports EIO rather than a stale code.
    errno = 0;
    std::size_t count = std::fread(out, 1, size, file_);
    if (count > 0 || !std::ferror(file_)) return count;
    int error = errno;
    std::clearerr(file_);
    if (error == EINTR) continue;
    throw SaveReadError(SaveReadError::Kind::Io,
                        std::generic_category().message(error == 0 ? EIO : error));
  }
}

}  // namespace stockrill
