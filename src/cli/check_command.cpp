// `quorvane-cli check PACKAGE [--json]`: reads a package back and reports what would go wrong on import
// (package/package_check.h). Needs no run directory and no network.
#include <cstdio>
#include <filesystem>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "common/encoding.h"
#include "package/package_check.h"

namespace quorvane::cli {
namespace {

void write_out(std::FILE* stream, const std::string& utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

int run_check(CliSession&, std::span<const std::string_view> arguments) {
    const Command& self = check_command();
    static constexpr std::string_view kFlags[] = {"--json"};
    std::string error;
    const auto parsed = parse_command_arguments(arguments, {}, kFlags, error);
    if (!parsed) {
        return command_usage_error(self, error);
    }
    if (parsed->positional.size() != 1 || parsed->positional.front().empty()) {
        return command_usage_error(self, "one PACKAGE file is needed");
    }
    const package::PackageCheck check =
        package::check_package(std::filesystem::path(parsed->positional.front()));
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
        "check a package file and its pictures before import (exit 1: problems found, 2: not a package)",
        "Usage: quorvane-cli check PACKAGE [--json]\n"
        "\n"
        "Reads the package file PACKAGE (either format) and the picture folder beside it, and prints one\n"
        "line per problem (row, offer id, what is wrong), then a summary line: rows, problems, and files in\n"
        "the picture folder that no row names. Only the first bytes of each picture are read.\n"
        "\n"
        "  --json   print the same findings as one JSON document\n"
        "\n"
        "Exit codes: 0 no problem, 1 problems found, 2 usage error or a file that cannot be read as a\n"
        "package.\n",
        run_check,
    };
    return command;
}

}  // namespace quorvane::cli
