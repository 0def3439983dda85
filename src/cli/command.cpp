/*
 * Lists the six commands and gives them a shared option parser and a usage-error printer.
 * all_commands() builds its array once from each command's accessor, and find_command() searches
 * it by exact name. parse_command_arguments() splits a command's words into value options, flags
 * and positional words. parse_options_only() adds a check for stray words, and both report
 * failures through command_usage_error(), which returns kExitUsage. gbk_path_argument() turns a
 * path argument into GBK text, or says on standard error that GBK cannot hold it.
 */
#include "cli/command.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

#include "cli/cli_session.h"
#include "common/files.h"

namespace quorvane::cli {

std::span<const Command> all_commands() {
    // The array holds copies of each Command. Their fields are string views and a function
    // pointer, so they keep viewing each command's own static texts.
    static const std::array<Command, 6> commands = {
        startup_command(), collect_command(), generate_command(),
        check_command(),   history_command(), watch_command(),
    };
    return commands;
}

const Command* find_command(std::string_view name) {
    for (const Command& command : all_commands()) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

std::optional<std::string> CommandArguments::value(std::string_view name) const {
    // The search runs from the end, so a repeated option takes its last value: "--mode list --mode
    // shop" gives "shop".
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (it->first == name) {
            return it->second;
        }
    }
    return std::nullopt;
}

bool CommandArguments::has_flag(std::string_view name) const {
    return std::find(flags.begin(), flags.end(), name) != flags.end();
}

std::optional<CommandArguments> parse_command_arguments(std::span<const std::string_view> arguments,
                                                        std::span<const std::string_view> value_options,
                                                        std::span<const std::string_view> flag_options,
                                                        std::string& error) {
    const auto listed = [](std::span<const std::string_view> names, std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    CommandArguments parsed;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view word = arguments[i];
        // A word is positional after "--", when it does not start with "--", or when it is exactly
        // "--". The first bare "--" only ends the options, while a later one is kept as a
        // positional word. A word like "-x" is also positional.
        if (options_ended || !word.starts_with("--") || word.size() == 2) {
            if (word == "--" && !options_ended) {
                options_ended = true;
                continue;
            }
            parsed.positional.emplace_back(word);
            continue;
        }
        if (listed(value_options, word)) {
            if (i + 1 >= arguments.size()) {
                error = std::string(word) + " needs a value";
                return std::nullopt;
            }
            // The value is the next word, whatever it is. "--list --pages" takes "--pages" as the
            // list file.
            parsed.values.emplace_back(std::string(word), std::string(arguments[++i]));
        } else if (listed(flag_options, word)) {
            parsed.flags.emplace_back(word);
        } else {
            error = "unknown option '" + std::string(word) + "'";
            return std::nullopt;
        }
    }
    return parsed;
}

int command_usage_error(const Command& command, std::string_view message) {
    // %.*s with explicit sizes is used because string views need not be null-terminated. The usage
    // text supplies its own final line feed.
    std::fprintf(stderr, "quorvane-cli %.*s: %.*s\n\n%.*s", static_cast<int>(command.name.size()),
                 command.name.data(), static_cast<int>(message.size()), message.data(),
                 static_cast<int>(command.usage.size()), command.usage.data());
    return kExitUsage;
}

std::optional<CommandArguments> parse_options_only(const Command& command,
                                                   std::span<const std::string_view> arguments,
                                                   std::span<const std::string_view> value_options,
                                                   std::span<const std::string_view> flag_options,
                                                   int& exit_code) {
    std::string error;
    std::optional<CommandArguments> parsed =
        parse_command_arguments(arguments, value_options, flag_options, error);
    if (!parsed) {
        exit_code = command_usage_error(command, error);
        return std::nullopt;
    }
    if (!parsed->positional.empty()) {
        exit_code = command_usage_error(command, "unexpected argument '" + parsed->positional.front() + "'");
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::string> gbk_path_argument(const Command& command, std::string_view argument) {
    std::optional<std::string> text = common::path_as_gbk(std::filesystem::path(std::string(argument)));
    if (!text) {
        std::fprintf(stderr,
                     "quorvane-cli %.*s: the path '%.*s' cannot be used: GBK, the program's text encoding, "
                     "cannot hold its name\n",
                     static_cast<int>(command.name.size()), command.name.data(),
                     static_cast<int>(argument.size()), argument.data());
    }
    return text;
}

}  // namespace quorvane::cli
