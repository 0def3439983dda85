#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "common/encoding.h"
#include "common/file_descriptor.h"

namespace quorvane::common {
namespace {

// Writes every byte, retrying after interruptions. False on the first failed write.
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

}  // namespace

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

bool write_file_atomically(std::string_view gbk_path, std::string_view bytes, unsigned mode) {
    return write_native_file_atomically(native_path(gbk_path), bytes, mode);
}

bool write_native_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                  unsigned mode) {
    const std::string target_name = target.string();
    // The temporary name carries the process id and a counter, so concurrent writers of one process or of
    // several never pick the same name; O_EXCL refuses a stale file or a link planted under that name.
    static std::atomic<unsigned> counter{0};
    const std::string temporary = target_name + ".tmp." + std::to_string(::getpid()) + "." +
                                  std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    FileDescriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        return false;
    }
    const bool written = ::fchmod(file.get(), static_cast<mode_t>(mode)) == 0 &&
                         write_all(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close();
    if (!written || ::rename(temporary.c_str(), target_name.c_str()) != 0) {
        file.close();
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; a folder that cannot be synced does not undo the write.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
    return true;
}

bool make_directories(std::string_view gbk_path) {
    std::error_code error;
    const std::filesystem::path path = native_path(gbk_path);
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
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
