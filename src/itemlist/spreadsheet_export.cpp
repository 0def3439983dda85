/*
 * Exports item rows to a spreadsheet in two steps. write_list_workbook writes the GBK texts,
 * converted to UTF-8, into an .xlsx workbook. convert_to_xls then spawns the program found by
 * find_office_program as a child process, sends its output to /dev/null and polls it without
 * blocking so the caller's wait callback runs between polls. The child is killed once the time-out
 * passes. Paths arrive in GBK and become native paths before use.
 */
#include "itemlist/spreadsheet_export.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "common/encoding.h"
#include "common/files.h"

extern char** environ;

namespace quorvane::itemlist {

namespace {

// Deleter for the unique_ptr, so that the workbook is closed on every early exit.
struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const {
        if (workbook != nullptr) {
            workbook_close(workbook);
        }
    }
};

}  // namespace

bool write_list_workbook(const std::vector<ItemRow>& rows, std::string_view gbk_path) {
    const std::string path = common::native_path(gbk_path).string();
    lxw_workbook* raw = workbook_new(path.c_str());
    if (raw == nullptr) {
        return false;
    }
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(raw);
    lxw_worksheet* sheet = workbook_add_worksheet(raw, nullptr);
    lxw_format* text = workbook_add_format(raw);
    format_set_num_format(text, "@");
    // When no worksheet was added, ok starts false and put short-circuits every write, so a null
    // sheet is never written to. The workbook is still closed.
    bool ok = sheet != nullptr;
    auto put = [&](lxw_row_t row, lxw_col_t column, std::string_view gbk) {
        const std::string utf8 = common::gbk_to_utf8(gbk);
        ok = ok && worksheet_write_string(sheet, row, column, utf8.c_str(), text) == LXW_NO_ERROR;
    };
    // The header texts are turned into GBK so that put converts them back to UTF-8 exactly like
    // the row texts.
    put(0, 0, common::utf8_to_gbk("宝贝名称"));
    put(0, 1, common::utf8_to_gbk("宝贝价格"));
    put(0, 2, common::utf8_to_gbk("宝贝地址"));
    put(0, 3, "id");
    lxw_row_t row = 1;
    for (const ItemRow& item : rows) {
        put(row, 0, item.name);
        put(row, 1, item.price);
        put(row, 2, item.address);
        put(row, 3, item.offer_id);
        ++row;
    }
    // release hands the pointer straight to workbook_close, so the deleter does not close it a
    // second time. The close result tells whether the file was written.
    const lxw_error closed = workbook_close(workbook.release());
    return ok && closed == LXW_NO_ERROR;
}

std::optional<std::string> find_office_program() {
    if (const char* chosen = std::getenv("QUORVANE_SOFFICE"); chosen != nullptr) {
        // Set but empty: no office program (the message path can be checked on a machine that has one).
        if (*chosen == '\0' || access(chosen, X_OK) != 0) {
            return std::nullopt;
        }
        return std::string(chosen);
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        for (const char* name : {"soffice", "libreoffice"}) {
            // An empty PATH entry, as in "a::b", stands for the current folder.
            const std::string candidate = std::string(folder.empty() ? "." : folder) + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    }
    return std::nullopt;
}

bool convert_to_xls(const std::string& office_program, std::string_view gbk_source,
                    std::string_view gbk_folder, const std::function<void()>& wait, int timeout_seconds) {
    namespace fs = std::filesystem;
    const fs::path source = common::native_path(gbk_source);
    const fs::path folder = common::native_path(gbk_folder);
    // Example: source "/run/temp.xlsx" and folder "/run" give target "/run/temp.xls". The target
    // is removed first, so an old file cannot satisfy the final exists check.
    const fs::path target = folder / source.filename().replace_extension(".xls");
    std::error_code error;
    fs::remove(target, error);
    // A profile of our own: a user's running office instance is not involved, and nothing is asked.
    const fs::path profile = folder / ".office-profile";
    fs::create_directories(profile, error);
    const std::string profile_option =
        "-env:UserInstallation=file://" + fs::absolute(profile, error).string();
    const std::string folder_text = folder.string();
    const std::string source_text = source.string();
    std::vector<std::string> arguments = {office_program, profile_option, "--headless",
                                          "--norestore",  "--convert-to", "xls",
                                          "--outdir",     folder_text,    source_text};
    std::vector<char*> argv;
    // argv points into the strings of arguments, so arguments must stay alive until posix_spawn
    // returns.
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn does not search PATH, so office_program must be a path, which
    // find_office_program returns.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = 0;
    for (;;) {
        // With WNOHANG, waitpid returns 0 while the child runs, its pid once it has ended, and -1
        // on error.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        if (done < 0 || std::chrono::steady_clock::now() > deadline) {
            // A wait error or the passed deadline kills the child and then reaps it, so no zombie
            // process is left behind.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        if (wait) {
            wait();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(target, error);
}

}  // namespace quorvane::itemlist
