#pragma once
// Scratch files for unit tests: a fresh private folder under /tmp (its path short enough for Unix
// socket addresses), removed with everything in it, read-only parts included, at the end.

#include <filesystem>
#include <string>
#include <string_view>

namespace vantorelle::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Writes `content` to `name` in the folder (making the folders on the way), executable when
  // asked; gives the file's path.
  std::filesystem::path write(const std::string& name, std::string_view content,
                              bool executable = false) const;

 private:
  std::filesystem::path path_;
};

// Writes `bytes` to `path`, replacing what was there; throws when it cannot.
void write_file(const std::filesystem::path& path, std::string_view bytes);
// The whole content of `path`; throws when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace vantorelle::testing
