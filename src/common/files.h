// File-system access. Two kinds of path meet here:
// - a path text: GBK with "/" separators, where a path is shown or kept as the program's text (the save
//   save path box kSavePathBox, messages, log lines); native_path turns it into the file system's name;
// - a native path (std::filesystem::path): the file system's own bytes, for paths that come from the
//   system (the run directory, HOME, a file dialog's answer, the command line's path arguments). These
//   are used unconverted. One that must become a path text goes through path_as_gbk, which refuses (gives
//   nothing) when GBK cannot hold it exactly; it is never rewritten with "?".
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/file_descriptor.h"

namespace quorvane::common {

class FileDescriptor;

// The file system's name of a path text (GBK to UTF-8).
std::filesystem::path native_path(std::string_view gbk_path);

// The path without the "/" at its end ("/" itself stays), for a folder named with or without one.
std::string without_trailing_slashes(std::string path);

// The path text of a native path when GBK holds it exactly (its bytes are UTF-8 and every character has a
// GBK form); nothing otherwise.
std::optional<std::string> path_as_gbk(const std::filesystem::path& path);

// A path text for showing only (a message, a log line): characters GBK lacks become "?". Never use the
// result to reach the file again; use path_as_gbk for that.
std::string gbk_path_text(const std::filesystem::path& path);

// Native forms of the file functions below: the same contracts, with the path used as it is.
std::optional<std::string> read_native_file(const std::filesystem::path& path);
bool write_native_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                  std::optional<unsigned> mode = std::nullopt);

// The whole file's bytes; nothing when it cannot be opened or read.
std::optional<std::string> read_file(std::string_view gbk_path);

// Writes `bytes` to the file, replacing any file of that name. False when the file cannot be created or
// the write fails; no folder is created.
bool write_file(std::string_view gbk_path, std::string_view bytes);

// Replaces the file with `bytes` so that a reader sees either the old file whole or the new one whole: the
// bytes go to a temporary file "<name>.tmp.<process id>.<counter>" created exclusively in the same folder
// (a link planted under that name is not followed), flushed to disk and then renamed over the target. On
// any failure the temporary file is removed, the old file is left untouched, and the call returns false.
// No folder is created.
// - Permissions: `mode` when given; otherwise a file that exists keeps its own and a new one gets 0644.
// - A target that is a symbolic link (or a chain of them) is written through: the file the link leads to
//   is replaced in its own folder and the link stays. A link that leads nowhere gets its file created
//   where it points; a chain of more than 40 links fails.
// - Temporary files of this pattern that a killed process left in the target's folder are removed first,
//   whatever their age: only regular files of this user whose process id belongs to no running process (or
//   is this process's own id and the file is older than this process). The writers of a folder are taken
//   to share this process's view of process ids; an id already reused by another process only delays the
//   removal.
bool write_file_atomically(std::string_view gbk_path, std::string_view bytes,
                           std::optional<unsigned> mode = std::nullopt);

// write_file_atomically piece by piece, for a file too large to hold in memory: the pieces go to the
// temporary file as they are appended, and commit() flushes it and renames it over the target. A writer
// destroyed without a successful commit removes its temporary file and leaves the target as it was.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(const std::filesystem::path& path, std::optional<unsigned> mode = std::nullopt);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once the temporary file could not be created or a write failed (later calls do nothing).
    bool append(std::string_view bytes);
    // Flushes the file to disk and renames it over the target; false when anything failed.
    bool commit();

  private:
    std::unique_ptr<FileDescriptor> file_;
    std::string target_;
    std::string temporary_;
    std::filesystem::path folder_;
    bool ok_ = false;
};

// Removes the temporary files described above from `folder`; returns how many it removed. Called by the
// atomic writes; public for the tests.
std::size_t remove_stray_temporary_files(const std::filesystem::path& folder);

// Writes every byte to the descriptor, retrying after interruptions; false on the first failed write.
bool write_all(int fd, std::string_view bytes);

// Flushes a folder's entries to disk (a rename or removal in it becomes durable); failures are ignored.
void sync_folder(const std::filesystem::path& folder);

// Creates the folder and any missing parents. An existing folder is no error.
bool make_directories(std::string_view gbk_path);

// Creates the folder (and its parents) and writes and removes a small probe file in it: true when all of
// that worked, so files can be created and written there now (a full disk fails the write).
bool folder_accepts_files(std::string_view gbk_folder);

// Flushes everything written to the file system that holds the path (syncfs): true when it reached the disk
// (false also when the path cannot be opened).
bool sync_file_system(std::string_view gbk_path);

// An exclusive advisory lock (flock) on a file, held while the object lives; the file is created (empty,
// 0644) when missing. Through a link the file it leads to is locked. The lock is taken on the file the path
// names once it is held: a file replaced by a rename meanwhile (write_native_file_atomically) is locked
// afresh, so two holders never meet. Blocks until the lock is free.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& path);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // False when the file could neither be opened nor created, or not be locked.
    bool locked() const { return file_.get() >= 0; }

  private:
    FileDescriptor file_;
};

// Joins a folder and a name with one "/" between them.
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace quorvane::common
