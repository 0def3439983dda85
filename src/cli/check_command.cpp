// `quorvane-cli check PACKAGE [--json]`: reads a package back and reports what would go wrong on import
// (package/package_check.h). Needs no run directory and no network.
#include <cstdio>
#include <filesystem>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "common/encoding.h"
#include "common/files.h"
#include "package/package_check.h"
#include "settings/title_files.h"

namespace quorvane::cli {
namespace {

void write_out(std::FILE* stream, const std::string& utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

int run_check(CliSession& session, std::span<const std::string_view> arguments) {
    const Command& self = check_command();
    static constexpr std::string_view kFlags[] = {"--json", "--leftovers"};
    std::string error;
    const auto parsed = parse_command_arguments(arguments, {}, kFlags, error);
    if (!parsed) {
        return command_usage_error(self, error);
    }
    if (parsed->positional.size() != 1 || parsed->positional.front().empty()) {
        return command_usage_error(self, "one PACKAGE file is needed");
    }
    package::CheckOptions options;
    options.list_leftovers = parsed->has_flag("--leftovers");
    if (const auto& home = session.home_option()) {
        // The run directory's own list of banned words (no run directory is opened or created for it).
        const auto folder = common::path_as_gbk(std::filesystem::path(*home) / "options");
        if (!folder) {
            return command_usage_error(self, "--home names a folder whose name GBK cannot hold");
        }
        options.banned_words = settings::banned_words_for_check(*folder);
    }
    const package::PackageCheck check =
        package::check_package(std::filesystem::path(parsed->positional.front()), options);
    const int code = package::check_exit_code(check);
    if (parsed->has_flag("--json")) {
        write_out(stdout, package::report_json(check));
    } else if (check.status != package::CheckStatus::Checked) {
        write_out(stderr, "quorvane-cli check: " + common::gbk_to_utf8(check.error) + "\n");
    } else {
        write_out(stdout, common::gbk_to_utf8(package::report_text(check)));
    }
    return code;
}

}  // namespace

const Command& check_command() {
    static const Command command{
        "check",
        "check a package file, its pictures and the assistant's limits before import (exit 1: problems "
        "found, "
        "2: not a package)",
        "Usage: quorvane-cli [--home DIR] check PACKAGE [--json] [--leftovers]\n"
        "\n"
        "Reads the package file PACKAGE (either format) and the picture folder beside it, and prints one\n"
        "line per problem (row, offer id, what is wrong), then a summary line: rows, problems, and files in\n"
        "the picture folder that no row names. Only the first bytes of each picture are read. Besides the\n"
        "file's form and its pictures it holds the package to the assistant's limits: titles over 60 bytes,\n"
        "banned words in titles and description texts (the list of DIR/options/banned_words.txt with\n"
        "--home, else the program's default list), the same offer twice, prices that are empty, not a\n"
        "number, zero or negative, no rows at all, line ends that are not CR LF, description pictures\n"
        "outside the package folder, main pictures over 3 MB.\n"
        "\n"
        "  --json        print the same findings as one JSON document\n"
        "  --leftovers   also list the files of the picture folder that no row names\n"
        "\n"
        "Exit codes: 0 no problem, 1 problems found, 2 usage error or a file that cannot be read as a\n"
        "package.\n",
        run_check,
    };
    return command;
}

}  // namespace quorvane::cli
