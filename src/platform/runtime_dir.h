#pragma once
// The per-user runtime folder: where the instance lock and the hand-over socket live. It stands in
// for the login session, so copies started with different folders never see each other.

#include <filesystem>
#include <optional>
#include <string>

#include "support/core/result.h"

namespace vantorelle::platform {

struct RuntimeDirSources {
  // The value of XDG_RUNTIME_DIR, when set.
  std::optional<std::string> xdg_runtime_dir;
  // Where the private fallback folder "vantorelle-<uid>" is made.
  std::filesystem::path fallback_parent = "/tmp";
};

// XDG_RUNTIME_DIR when it is an absolute folder owned by this user with mode 0700; otherwise the
// private folder under `fallback_parent`, made with mode 0700 when missing and checked either way
// (a real folder, not a symbolic link, owned by this user, mode 0700).
support::Result<std::filesystem::path> user_runtime_dir(const RuntimeDirSources& sources);

// The same, from this process's environment.
support::Result<std::filesystem::path> user_runtime_dir();

}  // namespace vantorelle::platform
