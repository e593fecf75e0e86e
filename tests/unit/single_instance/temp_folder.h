#pragma once
// A private scratch folder under /tmp, short enough for socket paths, removed with everything in
// it.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vantorelle::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/si-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr)
      path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace vantorelle::testing
