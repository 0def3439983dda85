#include "common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <memory>
#include <system_error>

#include "common/encoding.h"
#include "common/file_descriptor.h"

namespace quorvane::common {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp.";
// Links followed before a chain is taken for a loop (the system's own limit).
constexpr int kMostLinks = 40;

// The process id of a temporary file's name "<name>.tmp.<pid>.<counter>"; 0 when the name has another form.
pid_t temporary_file_process(std::string_view name) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0) {
        return 0;
    }
    const std::string_view rest = name.substr(mark + kTemporaryMark.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size()) {
        return 0;
    }
    const auto all_digits = [](std::string_view digits) {
        return digits.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::string_view pid_text = rest.substr(0, dot);
    if (!all_digits(pid_text) || !all_digits(rest.substr(dot + 1))) {
        return 0;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
    return error == std::errc() && end == pid_text.data() + pid_text.size() ? pid : 0;
}

// The file a path names once its symbolic links are followed; nothing for a chain that does not end.
std::optional<std::filesystem::path> without_links(std::filesystem::path path) {
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error) {
            return std::nullopt;
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return std::nullopt;
}

// About when this process began: no file of its own was written before.
const std::time_t loaded_at = std::time(nullptr);

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

bool write_all(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(put);
    }
    return true;
}

void sync_folder(const std::filesystem::path& folder) {
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
}

std::size_t remove_stray_temporary_files(const std::filesystem::path& folder) {
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
    std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(where.c_str()));
    if (!directory) {
        return 0;
    }
    const pid_t own = ::getpid();
    const uid_t user = ::geteuid();
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        const pid_t pid = temporary_file_process(entry->d_name);
        if (pid <= 0 || (pid != own && (::kill(pid, 0) == 0 || errno != ESRCH))) {
            continue;
        }
        struct stat status {};
        if (::fstatat(::dirfd(directory.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode) || status.st_uid != user) {
            continue;
        }
        // A name with our own id is one of our writes in flight unless it was last written before this
        // process began (an earlier process had our id: common in a container, where ids start afresh).
        if (pid == own && status.st_mtime + 2 >= loaded_at) {
            continue;
        }
        if (::unlinkat(::dirfd(directory.get()), entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::filesystem::path native_path(std::string_view gbk_path) {
    return std::filesystem::path(gbk_to_utf8(gbk_path));
}

std::optional<std::string> path_as_gbk(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    std::string gbk = utf8_to_gbk(bytes);
    // Exact when the conversion comes back to the same bytes: invalid UTF-8 and characters without a GBK
    // form both come back different (as "?" or U+FFFD).
    if (gbk_to_utf8(gbk) != bytes) {
        return std::nullopt;
    }
    return gbk;
}

std::string gbk_path_text(const std::filesystem::path& path) {
    return utf8_to_gbk(path.native());
}

std::optional<std::string> read_file(std::string_view gbk_path) {
    return read_native_file(native_path(gbk_path));
}

std::optional<std::string> read_native_file(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

bool write_file(std::string_view gbk_path, std::string_view bytes) {
    FileDescriptor file(
        ::open(native_path(gbk_path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        return false;
    }
    return write_all(file.get(), bytes) && file.close();
}

bool write_file_atomically(std::string_view gbk_path, std::string_view bytes, std::optional<unsigned> mode) {
    return write_native_file_atomically(native_path(gbk_path), bytes, mode);
}

bool write_native_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                  std::optional<unsigned> mode) {
    AtomicFileWriter writer(path, mode);
    return writer.append(bytes) && writer.commit();
}

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& path, std::optional<unsigned> mode) {
    // Through a link, the file it leads to is replaced, in its own folder.
    const std::optional<std::filesystem::path> resolved = without_links(path);
    if (!resolved) {
        return;
    }
    target_ = resolved->string();
    folder_ = resolved->has_parent_path() ? resolved->parent_path() : ".";
    remove_stray_temporary_files(folder_);
    if (!mode) {
        struct stat status {};
        mode = ::stat(target_.c_str(), &status) == 0 ? status.st_mode & 07777 : 0644;
    }
    // The temporary name carries the process id and a counter, so concurrent writers of one process or of
    // several never pick the same name; O_EXCL refuses a stale file or a link planted under that name. A
    // name taken by a dead process that had our id is passed over.
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary_ = target_ + ".tmp." + std::to_string(::getpid()) + "." +
                     std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
        fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        temporary_.clear();
        return;
    }
    file_ = std::make_unique<FileDescriptor>(fd);
    ok_ = ::fchmod(fd, static_cast<mode_t>(*mode)) == 0;
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!temporary_.empty()) {
        file_.reset();
        ::unlink(temporary_.c_str());
    }
}

bool AtomicFileWriter::append(std::string_view bytes) {
    ok_ = ok_ && write_all(file_->get(), bytes);
    return ok_;
}

bool AtomicFileWriter::commit() {
    const bool written = ok_ && ::fsync(file_->get()) == 0 && file_->close();
    ok_ = false;
    if (!written || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return false;  // the destructor removes the temporary file
    }
    temporary_.clear();
    // Make the rename itself durable; a folder that cannot be synced does not undo the write.
    sync_folder(folder_);
    return true;
}

bool make_directories(std::string_view gbk_path) {
    std::error_code error;
    const std::filesystem::path path = native_path(gbk_path);
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

bool folder_accepts_files(std::string_view gbk_folder) {
    if (!make_directories(gbk_folder)) {
        return false;
    }
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path probe =
        native_path(gbk_folder) / (".probe." + std::to_string(::getpid()) + "." +
                                   std::to_string(counter.fetch_add(1, std::memory_order_relaxed)));
    FileDescriptor file(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        return false;
    }
    const bool written = write_all(file.get(), "probe\n") && file.close();
    const bool removed = ::unlink(probe.c_str()) == 0;
    return written && removed;
}

bool sync_file_system(std::string_view gbk_path) {
    FileDescriptor file(::open(native_path(gbk_path).c_str(), O_RDONLY | O_CLOEXEC));
    return file.get() >= 0 && ::syncfs(file.get()) == 0;
}

FileLock::FileLock(const std::filesystem::path& path) {
    // A writer that replaced the file while this one waited leaves the lock on a file that has no name any
    // more; the new file is locked then. Bounded, so a path replaced without end cannot hold the caller.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
        if (file.get() < 0) {
            return;
        }
        int locked = -1;
        do {
            locked = ::flock(file.get(), LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            return;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(file.get(), &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            file_.reset(file.release());
            return;
        }
    }
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (!joined.empty() && joined.back() != '/') {
        joined.push_back('/');
    }
    joined.append(name);
    return joined;
}

}  // namespace quorvane::common
