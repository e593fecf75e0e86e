/*
 * Picks the per-user folder for runtime files. The XDG_RUNTIME_DIR value is used when it passes
 * the privacy check; otherwise a folder named after the user id is created or reused under the
 * fallback parent. An unsuitable XDG value is passed over silently, while an unsuitable fallback
 * is an error, since nothing is left to try.
 */
#include "platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/errno_text.h"

namespace vantorelle::platform {
namespace {

constexpr mode_t private_mode = 0700;

// Ownership is compared with the effective user, and the mask includes the set-id and sticky bits,
// so 0755 and 01700 are both refused.
bool is_private_folder(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 07777) == private_mode;
}

std::optional<std::filesystem::path> usable_xdg_dir(const std::optional<std::string>& value) {
  if (!value || value->empty() || value->front() != '/')
    return std::nullopt;
  struct stat info {};
  if (::stat(value->c_str(), &info) != 0 || !is_private_folder(info))
    return std::nullopt;
  return std::filesystem::path(*value);
}

// User 1000 gets "vantorelle-1000". EEXIST is not a failure, because the folder normally remains
// from an earlier run; the checks below then decide whether whatever holds that name can be used.
support::Result<std::filesystem::path> private_fallback(const std::filesystem::path& parent) {
  auto folder = parent / ("vantorelle-" + std::to_string(::geteuid()));
  if (::mkdir(folder.c_str(), private_mode) != 0 && errno != EEXIST) {
    return support::Error{"cannot create " + folder.string() + ": " + posix::errno_text(errno)};
  }
  // lstat: a symbolic link planted under a shared parent must not redirect the folder.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    return support::Error{"cannot inspect " + folder.string() + ": " + posix::errno_text(errno)};
  }
  if (!is_private_folder(info)) {
    return support::Error{folder.string() +
                          " is not a private folder of this user (a real folder, mode 0700)"};
  }
  return folder;
}

}  // namespace

support::Result<std::filesystem::path> user_runtime_dir(const RuntimeDirSources& sources) {
  if (auto xdg = usable_xdg_dir(sources.xdg_runtime_dir))
    return *xdg;
  return private_fallback(sources.fallback_parent);
}

support::Result<std::filesystem::path> user_runtime_dir() {
  RuntimeDirSources sources;
  if (const char* value = std::getenv("XDG_RUNTIME_DIR"))
    sources.xdg_runtime_dir = value;
  return user_runtime_dir(sources);
}

}  // namespace vantorelle::platform
