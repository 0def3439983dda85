/*
 * Opens the package folder read-only as a directory and tries an exclusive flock without waiting.
 * The call is retried only while it is interrupted by a signal. EWOULDBLOCK means another holder
 * (Busy); an open failure or any other error is Failed. On success release() hands the descriptor
 * to the new lock.
 */
#include "generation/package_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "common/files.h"

namespace quorvane::generation {

std::unique_ptr<PackageLock> PackageLock::take(std::string_view gbk_folder, Outcome& outcome) {
    common::FileDescriptor folder(
        ::open(common::native_path(gbk_folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        outcome = Outcome::Failed;
        return nullptr;
    }
    int locked = -1;
    do {
        locked = ::flock(folder.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        outcome = errno == EWOULDBLOCK ? Outcome::Busy : Outcome::Failed;
        return nullptr;
    }
    outcome = Outcome::Held;
    return std::unique_ptr<PackageLock>(new PackageLock(folder.release()));
}

}  // namespace quorvane::generation
