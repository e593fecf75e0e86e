#include "platform/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/posix/errno_text.h"
#include "platform/posix/unique_fd.h"

namespace vantorelle::platform {
namespace {

support::Error system_error(int code) {
  return support::Error{posix::errno_text(code)};
}

// Writes all of `bytes`, then closes; gives the errno of the first failure, or 0.
int write_all_and_close(posix::UniqueFd fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  // A failed close may be the first sign of a write the file system could not keep.
  if (::close(fd.release()) != 0 && errno != EINTR)
    return errno;
  return 0;
}

}  // namespace

std::filesystem::path system_temp_directory() {
  const char* value = std::getenv("TMPDIR");
  if (value != nullptr && *value != '\0')
    return value;
  return "/tmp";
}

support::Result<std::filesystem::path> create_temp_directory(std::string_view prefix) {
  std::string pattern = (system_temp_directory() / std::string(prefix)).native() + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    return system_error(errno);
  return std::filesystem::path(pattern);
}

support::Result<void> create_private_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) == 0)
    return {};
  const int error = errno;
  struct stat info;
  if (error == EEXIST && ::lstat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode))
      return {};
    return system_error(ENOTDIR);
  }
  return system_error(error);
}

support::Result<void> write_private_file(const std::filesystem::path& path,
                                         std::span<const std::uint8_t> bytes, bool executable) {
  const mode_t mode = executable ? 0700 : 0600;
  posix::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.valid())
    return system_error(errno);
  // An existing file keeps its old mode through O_CREAT; make it what was asked.
  if (::fchmod(fd.get(), mode) != 0) {
    const int error = errno;
    fd.reset();
    ::unlink(path.c_str());
    return system_error(error);
  }
  if (const int error = write_all_and_close(std::move(fd), bytes); error != 0) {
    ::unlink(path.c_str());
    return system_error(error);
  }
  return {};
}

}  // namespace vantorelle::platform
