#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace stockrill {

// Writes `contents` to `target` through a temporary file of a unique name in the same
// directory (".stockrill-XXXXXXXX.tmp", created anew and never through a link), renamed over
// `target` once complete: a reader sees the old file or a new one whole, and two writers of one
// file never share a temporary file. The file at `target` must be absent or a regular file, and
// none of `inputs` (the files the contents were made from); an existing file's permission bits
// are kept. Gives a description of a failure; the temporary file is then removed, as it is when
// the process is ended by SIGINT or SIGTERM meanwhile.
std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view contents,
                                              std::span<const std::filesystem::path> inputs = {});

}  // namespace stockrill
