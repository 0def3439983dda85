/*
 * Runs quorvane-cli as a child process and gives the generation tests helpers to read its output
 * and packages. CliProcess forks the program with stdout and stderr sent to cli.out and cli.err in
 * the output folder; out() and err() read those files, wait() reaps the child once, and the
 * destructor kills and reaps a child that is still running. write_options and fetch_list prepare a
 * run from the sim. package_rows decodes a package and splits its data rows into fields.
 */
#include "generation_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "support/sim_client.h"

namespace quorvane::testing {

CliProcess::CliProcess(const std::filesystem::path& home, const std::vector<std::string>& arguments,
                       const std::filesystem::path& output_folder)
    : out_(output_folder / "cli.out"), err_(output_folder / "cli.err") {
    std::vector<std::string> words = {QUORVANE_CLI_PATH, "--home", home.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The files are emptied before the fork, so a reader never sees the last process's output.
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = ::fork();
    // Child side: dup2 puts the files on descriptors 1 and 2, which stay open across execv while
    // the O_CLOEXEC originals close; 127 marks a failed exec.
    if (pid_ == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
}

CliProcess::~CliProcess() {
    // A child not yet reaped is killed with SIGKILL and reaped, so no test leaves a process
    // running.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

void CliProcess::signal(int number) const {
    if (pid_ > 0) {
        ::kill(pid_, number);
    }
}

int CliProcess::wait() {
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // With pid_ at -1, later calls return the stored code without waiting again, and signal
        // and the destructor do nothing.
        pid_ = -1;
    }
    return exit_code_;
}

std::string CliProcess::out() const {
    return read_bytes(out_);
}
std::string CliProcess::err() const {
    return read_bytes(err_);
}

void write_options(const std::filesystem::path& home, const SimProcess& sim, const std::string& extra) {
    std::filesystem::create_directories(home / "options");
    // The sim's endpoints section comes first, then the extra lines converted to GBK.
    std::ofstream(home / "options" / "options.ini") << sim.endpoints_section() << common::utf8_to_gbk(extra);
}

std::string fetch_list(const SimProcess& sim, int count) {
    return sim_get(sim, sim.main_host(), "/__list?count=" + std::to_string(count)).body;
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<std::vector<std::string>> package_rows(const std::string& file_bytes, bool listing_assistant) {
    std::string text;
    if (listing_assistant) {
        if (file_bytes.size() < 4) {
            return {};
        }
        // The first two and last two bytes are left out and the rest is read as UTF-16 units; a
        // 10-byte file gives (10 - 4) / 2 = 3 units.
        const std::u16string units(reinterpret_cast<const char16_t*>(file_bytes.data() + 2),
                                   (file_bytes.size() - 4) / 2);
        text = common::utf16_to_utf8(units);
    } else {
        text = common::gbk_to_utf8(file_bytes);
    }
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        // In the listing-assistant format the first three lines end in "\n" and later lines in
        // "\r\n"; GBK packages use "\r\n" throughout.
        const std::size_t end = text.find(listing_assistant && line < 3 ? "\n" : "\r\n", start);
        const std::string row =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + (listing_assistant && line < 3 ? 1 : 2);
        // The first three lines are headers and give no row.
        if (++line <= 3) {
            continue;
        }
        std::vector<std::string> fields;
        const char separator = listing_assistant ? '\t' : ',';
        std::size_t field_start = 0;
        // Running i up to row.size() pushes the last field; "a,,b" gives "a", "" and "b", and an
        // empty row gives one empty field.
        for (std::size_t i = 0; i <= row.size(); ++i) {
            if (i == row.size() || row[i] == separator) {
                fields.push_back(row.substr(field_start, i - field_start));
                field_start = i + 1;
            }
        }
        rows.push_back(fields);
    }
    return rows;
}

int count_lines_with(const std::string& output, const std::string& piece) {
    int count = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        count += line.find(piece) != std::string::npos ? 1 : 0;
    }
    return count;
}

}  // namespace quorvane::testing
