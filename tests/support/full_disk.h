// Failing writes on purpose: a small file system that a test fills up, and a file-size limit that makes
// every write past a few bytes fail. Both undo themselves when the object ends.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

namespace quorvane::testing {

// A tmpfs of `kilobytes` mounted on `folder` (created when missing). Mounting needs root; mounted() says
// whether it worked, so a test can skip when the machine does not allow it.
class SmallFileSystem {
  public:
    SmallFileSystem(const std::filesystem::path& folder, int kilobytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    // Writes a filler file until the file system has no room left; true when it is full.
    bool fill();
    // Removes the filler file, giving the room back.
    void release();

  private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// Limits the size of files this process writes to `bytes` (RLIMIT_FSIZE): a write past it fails with
// EFBIG, as on a full disk. SIGXFSZ is ignored meanwhile, so the write fails instead of ending the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    void (*previous_handler_)(int) = SIG_DFL;
};

}  // namespace quorvane::testing
