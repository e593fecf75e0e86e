/*
 * Creates a uniquely named folder under /tmp, writes and reads files for tests, and clears the
 * whole tree away when the object dies. Setup, writing and reading throw on failure, while cleanup
 * collects filesystem errors in an ignored error_code so that leaving a test does not throw.
 */
#include "temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vantorelle::testing {

TempFolder::TempFolder() {
  std::string pattern = "/tmp/vt-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern holds the real name only after this
  // call.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // Folders a test made read-only must be writable again to be removed.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // A folder gets its rights back before the increment descends into it; without them its children
  // could not be listed.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::write(const std::string& name, std::string_view content,
                                        bool executable) const {
  const auto file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  write_file(file, content);
  if (executable) {
    std::filesystem::permissions(file, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
  }
  return file;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  // An empty file sets the failbit on text here, yet str() still gives an empty string.
  text << in.rdbuf();
  return text.str();
}

}  // namespace vantorelle::testing
