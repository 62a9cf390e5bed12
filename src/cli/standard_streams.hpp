#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "cli/cli_error.hpp"
#include "format/text_sink.hpp"
#include "reader/byte_source.hpp"

namespace stockrill {

// Where the C runtime tells text from binary streams (Windows), puts standard input, output and
// error in binary mode, for the C and C++ streams as well: a save on standard input arrives byte
// for byte, and "\n" goes out as "\n" on every platform. Called once, before anything is read
// or written.
void use_binary_standard_streams();

// Standard input as a stream of bytes, unchanged, read a block at a time as a save's reader
// asks for them: a save on standard input is never held whole for its own sake. An interrupted
// read is retried; a closed standard input reads as empty. A read failure throws SaveReadError
// (Io) with the operating system's description of the error.
class StandardInput final : public ByteSource {
 public:
  std::size_t read_some(std::uint8_t* out, std::size_t size) override;
  // The bytes left to read when standard input is a regular file; 0 when it is anything else.
  static std::size_t size_hint();
};

// Writes the whole UTF-8 text to standard output, byte for byte. The bytes go straight to the
// operating system, so a failure is reported here and not lost at exit. A Windows console is
// given the text as UTF-16, the one form in which it shows every character whatever its code
// page.
std::expected<void, CliError> write_standard_output(std::string_view text);

// Writes the document that `write` writes to standard output in chunks as it is produced, so that
// its size costs no memory. A failed write ends the document at once and is reported as above.
std::expected<void, CliError> write_standard_output(const TextWrite& write);

// Fails as a write to standard output would, without writing, when standard output is a pipe
// whose reading end was closed or is closed itself; a command that writes only now and then
// (watch) ends with its reader instead of at its next write. Where the platform cannot tell
// without writing (Windows), it succeeds and the next write fails.
std::expected<void, CliError> check_standard_output();

// The same for standard error. A failure is dropped: there is nowhere left to report it.
void write_standard_error(std::string_view text);

// True when standard input, or standard error, is a terminal (on Windows, a console): there is
// a person typing the input, or reading the errors.
bool standard_input_is_terminal();
bool standard_error_is_terminal();

// True once a write to standard output has failed because nothing takes the output any more: the
// reading end of the pipe was closed (`stockrill parse save.sav | head -c 10`) or standard output
// itself is closed.
bool standard_output_closed();

}  // namespace stockrill
