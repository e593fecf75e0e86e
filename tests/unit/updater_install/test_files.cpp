/*
 * Makes the packages for the install tests and controls what surrounds a launch. Archives are
 * written to a temporary file by libzip and read back as bytes, the form in which install takes a
 * package. A recording script leaves its arguments in a file, which may be read once
 * wait_for_started_installer has returned. Environment changes affect the whole process, so nested
 * ones must end in reverse order.
 */
#include "test_files.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <zip.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantorelle::testing {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries) {
  // Lives until the return, so the archive has to be read back before then.
  TempFolder folder;
  const auto path = folder.path() / "archive.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr)
    throw std::runtime_error("zip_open failed");
  for (const ZipEntry& entry : entries) {
    zip_int64_t index = -1;
    if (!entry.name.empty() && entry.name.back() == '/') {
      index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The texts live until zip_close, which reads them.
      zip_source_t* source =
          zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
      index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    if (index < 0)
      throw std::runtime_error(std::string("zip add failed: ") + zip_strerror(archive));
    if (entry.symbolic_link) {
      // 0120777 is the Unix mode of a symbolic link with all permissions. Zip keeps the mode in
      // the upper 16 bits of the external attributes, hence the shift; the entry's content is then
      // the link's target.
      const zip_uint32_t link_mode = 0120777;
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       link_mode << 16);
    }
  }
  if (zip_close(archive) != 0)
    throw std::runtime_error(std::string("zip_close failed: ") + zip_strerror(archive));
  // libzip writes no file at all for an archive without entries: that is the empty archive.
  if (!std::filesystem::exists(path))
    return {};
  const std::string bytes = read_file(path);
  return bytes_of(bytes);
}

ScopedEnvironment::ScopedEnvironment(std::string name, std::optional<std::string> value)
    : name_(std::move(name)) {
  // Copies the old text, because the pointer may not stay valid once the variable is changed.
  if (const char* old = std::getenv(name_.c_str()))
    old_ = old;
  if (value)
    ::setenv(name_.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

void wait_for_started_installer() {
  // Collects one child, whichever ends first, and starts again if a signal interrupts the wait.
  // With no child left it returns at once.
  while (::wait(nullptr) < 0 && errno == EINTR) {
  }
}

std::string recording_script(const std::filesystem::path& out, std::string_view first_line) {
  // Only shell built-ins: a test may leave the installer an empty search path.
  return std::string(first_line) + "\nfor a in \"$@\"; do printf '<%s>' \"$a\"; done > '" +
         out.string() + "'\n";
}

}  // namespace vantorelle::testing
