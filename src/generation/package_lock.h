// One run per package: a run holds an exclusive advisory lock (flock) on its package folder from its start
// checks to the end of its close, so a second run of the same package, in this process or another one
// (the desktop program, the command line), is refused before its first request. The lock leaves no file
// behind and goes with its holder, also when the process is killed.
#pragma once

#include <memory>
#include <string_view>

#include "common/file_descriptor.h"

namespace quorvane::generation {

class PackageLock {
  public:
    enum class Outcome {
        Held,    // the lock is this run's
        Busy,    // another run holds it
        Failed,  // the folder cannot be opened
    };

    // Takes the lock of the package folder (GBK path) without waiting; a lock only when Held.
    static std::unique_ptr<PackageLock> take(std::string_view gbk_folder, Outcome& outcome);

    PackageLock(const PackageLock&) = delete;
    PackageLock& operator=(const PackageLock&) = delete;

  private:
    explicit PackageLock(int fd) : folder_(fd) {}

    common::FileDescriptor folder_;
};

}  // namespace quorvane::generation
