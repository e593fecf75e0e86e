#pragma once
// Where a program named without a folder is looked for.

#include <filesystem>
#include <optional>
#include <string>

#include "support/core/result.h"

namespace vantorelle::platform {

/// The error text of a launch whose bare program name no folder holds.
inline constexpr const char* kProgramNotFound = "program not found";

/// The folders a bare program name is searched in, in order: the executable's folder, then the
/// absolute folders of the PATH text (separated by ':'). Relative PATH entries, empty ones
/// included, and the current directory are never searched.
struct ProgramSearchPlaces {
  std::optional<std::filesystem::path> executable_folder;
  std::string path_variable;
};

/// The places of this process: the folder of its executable and its PATH (none when unset).
ProgramSearchPlaces search_places_of_this_process();

/// `program` itself when its name holds a slash (used as given, relative to the current directory
/// if it is relative); otherwise the first `places` folder that holds a regular file of that name
/// which this process may execute, or the error kProgramNotFound.
support::Result<std::filesystem::path> find_program(const std::filesystem::path& program,
                                                    const ProgramSearchPlaces& places);

}  // namespace vantorelle::platform
