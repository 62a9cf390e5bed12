#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "cli/cli_error.hpp"

namespace stockrill {

// The bytes of standard input up to its end, unchanged on every platform. An interrupted read is
// retried; a closed standard input reads as empty. A read failure carries the operating system's
// description of the error.
std::expected<std::vector<std::uint8_t>, CliError> read_standard_input();

// Writes the whole text to standard output, byte for byte on every platform. The bytes go
// straight to the operating system, so a failure is reported here and not lost at exit.
std::expected<void, CliError> write_standard_output(std::string_view text);

// True once a write to standard output has failed because nothing takes the output any more: the
// reading end of the pipe was closed (`stockrill parse save.sav | head -c 10`) or standard output
// itself is closed.
bool standard_output_closed();

}  // namespace stockrill
