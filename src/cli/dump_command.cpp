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
  std::vector<std::uint8_t> input;
  SaveFindings findings;
  const std::expected<Save, CliError> save = read_input_save(args.file, input, findings);
  if (!save) return std::unexpected(save.error());
  const JsonStyle style = args.compact ? JsonStyle::Compact : JsonStyle::Pretty;
  std::string text = args.summary ? write_dump_summary(*save, style) : write_dump(*save, style);
  text += '\n';
  return write_standard_output(text);
}

}  // namespace stockrill
