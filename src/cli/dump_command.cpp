#include "cli/dump_command.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "cli/standard_streams.hpp"
#include "cli/stockpile_selection.hpp"
#include "dump/dump_json.hpp"
#include "dump/dump_summary.hpp"
#include "stockpiles/parse.hpp"

namespace stockrill {

std::expected<void, CliError> run_dump(const DumpArgs& args) {
  std::vector<std::uint8_t> input;  // standard input's bytes, which the save borrows
  std::expected<Save, StockpileError> save;
  SaveFindings findings;
  if (args.file) {
    save = read_save_file(*args.file, &findings);
  } else {
    note_reading_standard_input();
    std::expected<std::vector<std::uint8_t>, CliError> read = read_standard_input();
    if (!read) return std::unexpected(read.error());
    input = std::move(*read);
    save = read_save_bytes(input, &findings);
  }
  if (!save) return std::unexpected(read_failure(save.error(), findings));
  const JsonStyle style = args.compact ? JsonStyle::Compact : JsonStyle::Pretty;
  std::string text = args.summary ? write_dump_summary(*save, style) : write_dump(*save, style);
  text += '\n';
  return write_standard_output(text);
}

}  // namespace stockrill
