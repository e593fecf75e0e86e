#pragma once
// Private temporary folders and the files written into them.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "support/core/result.h"

namespace vantorelle::platform {

/// The system's temporary folder: $TMPDIR when it is set and not empty, otherwise /tmp.
std::filesystem::path system_temp_directory();

/// Creates a new folder in the system's temporary folder whose name is `prefix` followed by six
/// random letters and digits, readable only by this user (mode 0700). Fails with the system's
/// text.
support::Result<std::filesystem::path> create_temp_directory(std::string_view prefix);

/// Creates the folder `path` with mode 0700; a folder already there is fine. Fails with the
/// system's text, also when `path` is something other than a folder.
support::Result<void> create_private_directory(const std::filesystem::path& path);

/// Writes `bytes` to `path`, which is created (or emptied) with mode 0700 or, when not
/// `executable`, 0600; a symbolic link at `path` is refused. The file is complete and closed on
/// success; on failure it has been removed. Fails with the system's text.
support::Result<void> write_private_file(const std::filesystem::path& path,
                                         std::span<const std::uint8_t> bytes, bool executable);

}  // namespace vantorelle::platform
