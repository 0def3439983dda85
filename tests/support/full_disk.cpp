/*
 * Makes file writes fail on purpose: SmallFileSystem mounts a sized tmpfs, fills it with one
 * filler file and can delete that file again, while FileSizeLimit lowers RLIMIT_FSIZE with SIGXFSZ
 * ignored. Each destructor undoes its object's change.
 */
#include "support/full_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace quorvane::testing {

namespace {
constexpr const char* kFillerName = "filler";
}  // namespace

SmallFileSystem::SmallFileSystem(const std::filesystem::path& folder, int kilobytes) : folder_(folder) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
    // A failed mount, such as one without root, leaves mounted_ false, and the destructor then
    // unmounts nothing.
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}

bool SmallFileSystem::fill() {
    const std::string filler = (folder_ / kFillerName).string();
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const std::string block(4096, 'x');
    bool full = false;
    // Whole blocks first, then single bytes, until the file system refuses.
    for (std::size_t size : {block.size(), std::size_t{1}}) {
        for (int i = 0; i < 1 << 20; ++i) {
            if (::write(fd, block.data(), size) < 0) {
                full = true;
                break;
            }
        }
    }
    ::close(fd);
    return full;
}

void SmallFileSystem::release() {
    std::error_code error;
    std::filesystem::remove(folder_ / kFillerName, error);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous_;
    // Only the soft limit is lowered; the hard limit keeps its value, so the destructor can raise
    // the soft limit back to previous_.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
}

}  // namespace quorvane::testing
