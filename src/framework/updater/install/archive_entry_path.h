#pragma once
// Where an archive entry lands inside the folder it is extracted to.

#include <filesystem>
#include <optional>
#include <string_view>

namespace vantorelle::framework::updater {

// The entry's path relative to the extraction folder: its '/'-separated parts without empty and
// "." ones. Nothing for a name that would leave the folder (an absolute name or a ".." part).
// A name with no part left gives an empty path, the folder itself.
std::optional<std::filesystem::path> archive_entry_path(std::string_view name);

}  // namespace vantorelle::framework::updater
