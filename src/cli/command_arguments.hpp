#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace stockrill {

// The program's arguments, program name first, as the text that `run_cli` takes: on Windows the
// process's wide command line converted to UTF-8 (`argv` there holds the arguments in the ANSI
// code page, which cannot spell every file name), elsewhere `argv` as it is.
std::vector<std::string> command_arguments(int argc, char** argv);

// The file-system path named by a command-line argument. Arguments are UTF-8 on Windows; on other
// systems a path is any byte string and its bytes are kept.
std::filesystem::path path_from_argument(std::string_view argument);

}  // namespace stockrill
