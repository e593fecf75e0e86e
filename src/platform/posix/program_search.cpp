#include "platform/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/self.h"

namespace vantorelle::platform {
namespace {

// A candidate counts when it is a regular file (or a link to one) that this process may execute,
// so a folder or a data file of the same name earlier in the search does not hide the program.
bool is_runnable_file(const std::filesystem::path& candidate) {
  struct stat info {};
  if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  return ::access(candidate.c_str(), X_OK) == 0;
}

}  // namespace

ProgramSearchPlaces search_places_of_this_process() {
  ProgramSearchPlaces places;
  if (auto executable = executable_path(); executable.ok())
    places.executable_folder = executable->parent_path();
  if (const char* path = std::getenv("PATH"))
    places.path_variable = path;
  return places;
}

support::Result<std::filesystem::path> find_program(const std::filesystem::path& program,
                                                    const ProgramSearchPlaces& places) {
  const std::string& name = program.native();
  if (name.find('/') != std::string::npos)
    return program;
  if (name.empty())
    return support::Error{kProgramNotFound};

  if (places.executable_folder && places.executable_folder->is_absolute()) {
    auto candidate = *places.executable_folder / program;
    if (is_runnable_file(candidate))
      return candidate;
  }
  std::string_view rest = places.path_variable;
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    // Relative entries, the empty one (which POSIX reads as ".") included, would search
    // wherever the shell happens to be started from.
    if (!entry.empty() && entry.front() == '/') {
      auto candidate = std::filesystem::path(entry) / program;
      if (is_runnable_file(candidate))
        return candidate;
    }
    if (colon == std::string_view::npos)
      break;
    rest.remove_prefix(colon + 1);
  }
  return support::Error{kProgramNotFound};
}

}  // namespace vantorelle::platform
