// The commands of quorvane-cli. Each command lives in a file of its own (`<name>_command.cpp`) and is listed
// once in `all_commands()`; `main.cpp` handles the options common to every command and dispatches.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::cli {

class CliSession;

struct Command {
    std::string_view name;
    // One line for the program's usage text.
    std::string_view summary;
    // The command's own usage text: its synopsis and options, printed for `COMMAND --help` and after a
    // usage error.
    std::string_view usage;
    // Runs the command with the words after its name; returns the process's exit code.
    int (*run)(CliSession& session, std::span<const std::string_view> arguments);
    // True for a command that takes SIGINT, SIGTERM and SIGUSR1 itself (sigtimedwait): main() blocks them
    // before the command runs. The others get the default action of SIGINT and SIGTERM.
    bool waits_for_signals = false;
};

// Every command, in the order the usage text lists them.
std::span<const Command> all_commands();

// The command of that name, or nullptr.
const Command* find_command(std::string_view name);

// A command's options and positional words. Options are "--name VALUE" for the names in `value_options`
// and "--name" alone for the names in `flag_options`; "--" ends the options.
struct CommandArguments {
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> flags;
    std::vector<std::string> positional;

    std::optional<std::string> value(std::string_view name) const;
    bool has_flag(std::string_view name) const;
};

// Parses `arguments`; on an unknown option or a missing value returns nothing and sets `error`.
std::optional<CommandArguments> parse_command_arguments(std::span<const std::string_view> arguments,
                                                        std::span<const std::string_view> value_options,
                                                        std::span<const std::string_view> flag_options,
                                                        std::string& error);

// Prints "quorvane-cli: MESSAGE" and the command's usage on stderr; returns kExitUsage.
int command_usage_error(const Command& command, std::string_view message);

// Parses the options of a command that takes no other argument. On an unknown option, a missing value or
// any other argument it prints the usage error, sets `exit_code` (kExitUsage) and returns nothing.
std::optional<CommandArguments> parse_options_only(const Command& command,
                                                   std::span<const std::string_view> arguments,
                                                   std::span<const std::string_view> value_options,
                                                   std::span<const std::string_view> flag_options,
                                                   int& exit_code);

// Path arguments are the file system's bytes and are used as they are (std::filesystem::path). One that
// must become a GBK path text (a package path shown in the save path box kSavePathBox, a path stored in a GBK
// file) goes through this: its path text, or nothing after a message on stderr saying that GBK cannot hold it
// (the caller then exits with kExitUsage). It is never rewritten with "?".
std::optional<std::string> gbk_path_argument(const Command& command, std::string_view argument);

// The commands themselves, one per file.
const Command& startup_command();
const Command& collect_command();
const Command& generate_command();
const Command& check_command();
const Command& history_command();
const Command& watch_command();

}  // namespace quorvane::cli
