#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "format/text_sink.hpp"

namespace stockrill {

// Writes what `write` writes to `target`, in chunks as it is produced, through a temporary file
// of a unique name in the same directory (".stockrill-XXXXXXXX.tmp", created anew and never
// through a link), renamed over `target` once complete: a reader sees the old file or a new one
// whole, and two writers of one file never share a temporary file. The file at `target` must be
// absent or a regular file, and none of `inputs` (the files the contents are made from); an
// existing file's permission bits are kept. Gives a description of a failure (a full disk); the
// temporary file is then removed, as it is when `write` throws (running out of memory, which
// goes on to the caller) or the process is ended by SIGINT or SIGTERM meanwhile.
std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              const TextWrite& write,
                                              std::span<const std::filesystem::path> inputs = {});

}  // namespace stockrill
