// A fresh folder below the system's temporary folder, removed with everything in it when the object ends.
#pragma once

#include <filesystem>
#include <string>

namespace quorvane::testing {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as a core path text (UTF-8 names are GBK-converted by the caller where needed).
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace quorvane::testing
