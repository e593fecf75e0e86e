#pragma once
// Folders, files, zip archives and environment variables for the install tests.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temp_folder.h"

namespace vantorelle::testing {

// A fresh folder, removed with everything in it at the end.

std::vector<std::uint8_t> bytes_of(std::string_view text);

// The entries of a zip archive made for a test.
struct ZipEntry {
  std::string name;     // ends with '/' for a folder
  std::string content;  // for a file
  bool symbolic_link = false;
};

// A zip archive holding `entries`, in that order, made with libzip.
std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries);

// Sets (or, with nothing, unsets) an environment variable until the end of the scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, std::optional<std::string> value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Waits until a started installer (a child of this process) has ended.
void wait_for_started_installer();

// A shell script installer that writes each argument it gets as "<argument>" to `out`. Its first
// line is `first_line`: "#!/bin/sh", or for example "MZ=1", which makes the script start like a
// Windows executable and leaves it to /bin/sh.
std::string recording_script(const std::filesystem::path& out,
                             std::string_view first_line = "#!/bin/sh");

}  // namespace vantorelle::testing
