// Helpers of the generation tests: running quorvane-cli generate against a sim, and reading the packages
// it writes back into rows of fields.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/sim_process.h"

namespace quorvane::testing {

// quorvane-cli as a child process with its stdout and stderr in files.
class CliProcess {
  public:
    CliProcess(const std::filesystem::path& home, const std::vector<std::string>& arguments,
               const std::filesystem::path& output_folder);
    ~CliProcess();
    void signal(int number) const;
    pid_t pid() const { return pid_; }
    // Waits for the exit and returns the exit code (-1 when killed by a signal or not started).
    int wait();
    std::string out() const;  // UTF-8
    std::string err() const;

  private:
    pid_t pid_ = -1;
    int exit_code_ = -1;
    std::filesystem::path out_, err_;
};

// A run directory whose options.ini points at the sim, with extra lines (UTF-8 here, GBK in the file) for
// [DL_PIC], [SAVE], [NETWORK].
void write_options(const std::filesystem::path& home, const SimProcess& sim, const std::string& extra);

// The first `count` offers of the sim as a list file; extra rows are appended as they are (GBK).
std::string fetch_list(const SimProcess& sim, int count);

std::string read_bytes(const std::filesystem::path& path);

// The data rows of a package (the header lines skipped), split into fields, as UTF-8 texts.
std::vector<std::vector<std::string>> package_rows(const std::string& file_bytes, bool listing_assistant);

// Log lines of the program's stdout that contain `piece` (UTF-8).
int count_lines_with(const std::string& output, const std::string& piece);

}  // namespace quorvane::testing
