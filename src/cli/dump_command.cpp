#include <cstdint>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "cli/command_options.hpp"
#include "cli/input_output.hpp"
#include "cli/standard_streams.hpp"
#include "cli/stockpile_selection.hpp"
#include "dump/dump_json.hpp"
#include "dump/dump_summary.hpp"
#include "format/text_sink.hpp"
#include "stockpiles/parse.hpp"

namespace stockrill {
namespace {

struct DumpArgs {
  InputSelection input;
  JsonStyle style = JsonStyle::Pretty;
  // The summary of decoded and raw values instead of the whole save.
  bool summary = false;
};

void declare_dump(CLI::App& command, DumpArgs& args) {
  add_input_option(command, args.input);
  add_compact_option(command, args.style);
  add_flag(command, "--summary", args.summary,
           "Output per property type the values decoded and kept raw, and each raw value");
}

// Prints the whole save as one JSON document (or its summary) and a newline on standard output,
// as the document is produced.
// A save that fails to read prints nothing there and fails as parse does.
std::expected<void, CliError> run_dump(const DumpArgs& args) {
  SaveFindings findings;
  const std::expected<Save, CliError> save = read_input_save(args.input, findings);
  if (!save) return std::unexpected(save.error());
  return write_standard_output([&](TextSink& out) {
    if (args.summary) {
      write_dump_summary(out, *save, args.style);
    } else {
      write_dump(out, *save, args.style);
    }
    out.write("\n");
  });
}

}  // namespace

extern const Command dump_command{
    "dump",
    "Output the whole save as JSON: header, every property and value, raw bytes (reads from stdin "
    "if no file given)",
    declare_command<DumpArgs, declare_dump, run_dump>};

}  // namespace stockrill
