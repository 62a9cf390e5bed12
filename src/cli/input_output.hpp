#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "format/enum_names.hpp"
#include "format/json_writer.hpp"
#include "format/table_writer.hpp"

// The records of where a command's input comes from and what form its output takes, shared by
// the commands that have them.
namespace stockrill {

// The saves that a command reads: its FILE arguments as given, each a save or a directory of
// saves. None: the save is read from standard input.
struct InputSelection {
  std::vector<std::filesystem::path> files{};
};

// Indexed by table format: the values of --format besides "json".
inline constexpr std::array table_format_names = std::to_array<std::string_view>({"csv", "tsv"});
static_assert(names_every_enumerator<TableFormat>(table_format_names, std::identity{},
                                                  NameSpelling::LowerCase));

// The form of the document that a command writes on standard output.
struct OutputForm {
  JsonStyle style = JsonStyle::Pretty;
  // Absent: JSON in `style`.
  std::optional<TableFormat> table{};
};

}  // namespace stockrill
