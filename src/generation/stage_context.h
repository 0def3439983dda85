// What the per-offer stages (description pictures, main pictures) need of their worker: the reporter for
// log lines, the live option values, the picture download, the stop flag of the run, the package folder
// and format, and the worker, row and total numbers that the log lines carry.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "generation/picture_answer.h"
#include "generation/run_reporter.h"
#include "settings/options.h"

namespace quorvane::generation {

struct StageContext {
    // Where log lines go; none: nowhere.
    RunReporter* reporter = nullptr;
    // The live option values; none: every option off.
    const settings::Options* options = nullptr;
    // GET of a picture address: the picture, or none (picture_answer.h; an error page is none).
    std::function<PictureAnswer(const std::string& address)> fetch_picture;
    // The fast picture mode (picture_prefetch.h): fetches the addresses a stage lists before it asks for
    // them one by one; fetch_picture then answers from what it fetched. Empty in the normal mode.
    std::function<void(const std::vector<std::string>& addresses)> prefetch_pictures;
    // True once the run has been stopped; from then on the stages log nothing and write no file.
    std::function<bool()> stopped;
    // Carries out a file write as one step with the run's stop check (GenerationRun::write_unless_stopped);
    // empty: the write is checked against `stopped` only.
    std::function<bool(const std::function<bool()>& write)> write_unless_stopped;
    std::string package_folder;  // GBK path, no trailing "/"
    settings::PackageFormat format = settings::PackageFormat::TaobaoAssistant5;
    settings::PictureFailureMode picture_failure_mode = settings::PictureFailureMode::KeepAddress;
    // The files write_file wrote, in order (the run journal records them with the offer); none: not kept.
    std::vector<std::string>* written_files = nullptr;
    int worker = 0;
    int row = 0;
    int total = 0;

    bool is_stopped() const { return stopped && stopped(); }
    // In the fast mode a description picture's type is read from the bytes that are written, which are
    // fetched once, rather than from a fetch of its own.
    bool fast_pictures() const { return static_cast<bool>(prefetch_pictures); }
    // Lists the addresses a stage will fetch, in the fast mode; nothing in the normal mode.
    void prefetch(const std::vector<std::string>& addresses) const {
        if (prefetch_pictures && !addresses.empty() && !is_stopped()) {
            prefetch_pictures(addresses);
        }
    }
    // The bytes of fetch_picture: empty when no picture came.
    std::string picture_bytes(const std::string& address) const { return fetch_picture(address).bytes; }
    // Logs the date-time text and `text`, unless the run was stopped.
    void log(std::string_view text) const;
    // "只下载淘宝空间图片" as it is now; false once the run was stopped.
    bool picture_space_only() const;
    // Writes a file unless the run was stopped; false when nothing was written.
    bool write_file(const std::string& path, std::string_view bytes) const;
    // Writes a picture file unless the run was stopped. A file that cannot be created or written is logged
    // (" 图片写入失败：" and the path) and gives false: its offer fails. True when written, and when the run
    // was stopped (nothing written, nothing logged).
    bool write_picture(const std::string& path, std::string_view bytes) const;
    // Creates a folder (and its parents) unless the run was stopped; false when it does not exist after.
    bool make_directories(const std::string& path) const;
    // Removes files this offer wrote (its offer failed) unless the run was stopped.
    void remove_files(const std::vector<std::string>& paths) const;

  private:
    bool unless_stopped(const std::function<bool()>& effect) const;
};

}  // namespace quorvane::generation
