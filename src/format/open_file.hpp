#pragma once

#include <cstdio>
#include <expected>
#include <filesystem>
#include <string>

namespace stockrill {

// Opens a file for binary reading, or gives the platform's description of why it could not be
// opened. On Windows the file is opened sharing delete and write access: the game saves by
// renaming a new file over the old one, and that rename goes through while we read.
//
// With `FileKinds::RegularOnly`, a file of any other kind (a directory, a FIFO, a device) is
// refused with "not a regular file". The kind is that of the file opened, found before any read,
// and the open itself cannot block: nothing waits on a FIFO without a writer, and no other file
// can be put in the name's place between a check and the open.
enum class FileKinds { Any, RegularOnly };
std::expected<std::FILE*, std::string> open_for_reading(const std::filesystem::path& path,
                                                        FileKinds kinds = FileKinds::Any);

// Closes a file of open_for_reading, for a std::unique_ptr that owns it.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The description of a file refused by `FileKinds::RegularOnly`.
inline constexpr const char* not_a_regular_file = "not a regular file";

}  // namespace stockrill
