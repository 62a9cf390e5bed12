#include "cli/command_arguments.hpp"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>
#endif

namespace stockrill {

#ifdef _WIN32
namespace {

// Unpaired surrogates, which a Windows command line may hold, become U+FFFD.
std::string utf8_of(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();
  return text;
}

}  // namespace

std::vector<std::string> command_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(utf8_of(wide[i]));
  LocalFree(wide);
  return arguments;
}
#else
std::vector<std::string> command_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
#endif

// On POSIX systems a path made from UTF-8 code units keeps the bytes unchanged; on Windows it is
// decoded to the UTF-16 of the native form, where a narrow string would go through the ANSI
// code page.
std::filesystem::path path_from_argument(std::string_view argument) {
  return std::u8string(argument.begin(), argument.end());
}

}  // namespace stockrill
