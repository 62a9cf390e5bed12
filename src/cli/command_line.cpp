#include "cli/command_line.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

#include "cli/command_list.hpp"

namespace stockrill {
namespace {

constexpr std::string_view program_name = "stockrill";

bool takes_no_value(const CLI::Option& option) {
  return option.get_items_expected_max() == 0;
}

// CLI11 puts an empty line of its own between option groups, besides the one that starts each
// group's heading; one empty line is enough.
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    std::string help = CLI::Formatter::make_help(app, std::move(name), mode);
    for (std::size_t at = help.find("\n\n\n"); at != std::string::npos;
         at = help.find("\n\n\n", at)) {
      help.erase(at, 1);
    }
    return help;
  }
};

std::string name_of(const CLI::App& command, const CLI::App& program) {
  if (&command == &program) return std::string(program_name);
  return std::string(program_name) + " " + command.get_name();
}

}  // namespace

CommandLine::CommandLine()
    : formatter_(std::make_shared<HelpFormatter>()),
      app_("Foxhole save file parser - extracts stockpile data", std::string(program_name)) {
  app_.formatter(formatter_);
  app_.set_help_flag("-h,--help", "Print help");
  app_.set_version_flag("-V,--version", std::string(version_line), "Print version");
  app_.require_subcommand(1);
  // On Windows CLI11 would also take "/name" as an option, and so an absolute path as FILE.
  app_.allow_windows_style_options(false);

  std::vector<std::string> names;
  for (const Command* command : command_list()) {
    CLI::App* declared =
        app_.add_subcommand(std::string(command->name), std::string(command->about));
    commands_.push_back({declared, command->declare(*declared)});
    names.emplace_back(command->name);
  }

  help_command_ =
      app_.add_subcommand("help", "Print this message or the help of the given subcommand");
  names.emplace_back(help_command_->get_name());
  help_command_->add_option("COMMAND", help_topic_, "The subcommand whose help to print")
      ->type_name("")
      ->check(CLI::IsMember(names));
}

// CLI11 takes "--flag=true" as the plain flag, and reads "--option=" as if the option's value
// were the next argument. Here a flag takes no value at all and "--option=" gives the option the
// empty text, so each "--name=value" is checked against the option it names, in the command that
// is being parsed, and handed on as two arguments. This walk also notes the command named, and
// refuses an unknown one, which CLI11 would report only as a missing subcommand.
std::vector<std::string> CommandLine::arguments_for_parser(const std::vector<std::string>& argv) {
  std::vector<std::string> arguments;
  const CLI::App* command = &app_;
  bool is_value = false;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& argument = argv[i];
    if (is_value) {
      is_value = false;
      arguments.push_back(argument);
    } else if (argument == "--") {
      arguments.insert(arguments.end(), argv.begin() + static_cast<std::ptrdiff_t>(i), argv.end());
      break;
    } else if (argument.starts_with("--")) {
      const std::size_t equals = argument.find('=');
      const std::string name = argument.substr(0, equals);
      const CLI::Option* option = command->get_option_no_throw(name);
      if (option == nullptr || equals == std::string::npos) {
        is_value = option != nullptr && !takes_no_value(*option);
        arguments.push_back(argument);
      } else if (takes_no_value(*option)) {
        throw CLI::ArgumentMismatch(name + " takes no value, but was given '" +
                                    argument.substr(equals + 1) + "'");
      } else {
        arguments.push_back(name);
        arguments.push_back(argument.substr(equals + 1));
      }
    } else if (argument.size() > 1 && argument.front() == '-') {
      // A group of short flags, possibly ending in an option whose value is attached or follows.
      for (std::size_t k = 1; k < argument.size(); ++k) {
        const CLI::Option* option = command->get_option_no_throw(std::string{'-', argument[k]});
        if (option == nullptr) break;
        if (!takes_no_value(*option)) {
          is_value = k + 1 == argument.size();
          break;
        }
      }
      arguments.push_back(argument);
    } else {
      if (command == &app_) {
        command = command_named(argument);
        if (command == nullptr) {
          throw CLI::ExtrasError("the subcommand '" + argument + "' wasn't recognized",
                                 CLI::ExitCodes::ExtrasError);
        }
        named_command_ = command;
      }
      arguments.push_back(argument);
    }
  }
  return arguments;
}

const CLI::App* CommandLine::command_named(std::string_view name) const {
  for (const DeclaredCommand& declared : commands_) {
    if (declared.command->get_name() == name) return declared.command;
  }
  return help_command_->get_name() == name ? help_command_ : nullptr;
}

CommandRun CommandLine::parse(const std::vector<std::string>& argv) {
  std::vector<std::string> arguments = arguments_for_parser(argv);
  // CLI11 takes the arguments last first.
  std::reverse(arguments.begin(), arguments.end());
  app_.parse(arguments);

  for (const DeclaredCommand& declared : commands_) {
    if (declared.command->parsed()) return declared.run;
  }
  if (help_command_->parsed()) throw CLI::CallForHelp();
  throw CLI::RequiredError("a subcommand is required but one was not provided",
                           CLI::ExitCodes::RequiredError);
}

std::string CommandLine::help_of(const CLI::App& command) const {
  return formatter_->make_help(&command, name_of(command, app_), CLI::AppFormatMode::Normal);
}

std::string CommandLine::help() const {
  if (named_command_ != help_command_) return help_of(*named_command_);
  if (help_topic_.empty()) return help_of(app_);
  return help_of(*app_.get_subcommand(help_topic_));
}

std::string CommandLine::usage() const {
  return formatter_->make_usage(named_command_, name_of(*named_command_, app_));
}

}  // namespace stockrill
