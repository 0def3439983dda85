/*
 * Carries out the per-offer stages' side effects only while the run is not stopped: log lines,
 * option reads, folder creation, and file writes and removals. Writes and removals go through
 * unless_stopped, which uses the run's write_unless_stopped when it is set. Each file written is
 * recorded in written_files when that list is given.
 */
#include "generation/stage_context.h"

#include <filesystem>
#include <system_error>

#include "common/files.h"
#include "common/gbk_literal.h"

namespace quorvane::generation {

using namespace common::literals;

void StageContext::log(std::string_view text) const {
    if (reporter != nullptr && !is_stopped()) {
        log_now(*reporter, text);
    }
}

bool StageContext::picture_space_only() const {
    return options != nullptr && !is_stopped() && options->picture_space_only.load();
}

bool StageContext::write_file(const std::string& path, std::string_view bytes) const {
    const bool written = unless_stopped([&] { return common::write_file(path, bytes); });
    // A path enters written_files only after a successful write, so that list never names a file
    // whose write failed.
    if (written && written_files != nullptr) {
        written_files->push_back(path);
    }
    return written;
}

bool StageContext::write_picture(const std::string& path, std::string_view bytes) const {
    // is_stopped is checked after the write, so a write refused or failed because of a stop
    // returns true with no log line.
    if (write_file(path, bytes) || is_stopped()) {
        return true;
    }
    log(" 图片写入失败："_gbk + path + "\r\n");
    return false;
}

bool StageContext::make_directories(const std::string& path) const {
    return unless_stopped([&] { return common::make_directories(path); });
}

void StageContext::remove_files(const std::vector<std::string>& paths) const {
    unless_stopped([&] {
        for (const std::string& path : paths) {
            std::error_code ignored;
            std::filesystem::remove(common::native_path(path), ignored);
        }
        // The result is unused; returning true only fits the signature unless_stopped takes.
        return true;
    });
}

bool StageContext::unless_stopped(const std::function<bool()>& effect) const {
    if (is_stopped()) {
        return false;
    }
    return write_unless_stopped ? write_unless_stopped(effect) : effect();
}

}  // namespace quorvane::generation
