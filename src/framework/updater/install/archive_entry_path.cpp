/*
 * Rebuilds an entry name part by part as a relative path, giving nothing for names it refuses.
 */
#include "framework/updater/install/archive_entry_path.h"

namespace vantorelle::framework::updater {

std::optional<std::filesystem::path> archive_entry_path(std::string_view name) {
  if (name.empty() || name.front() == '/')
    return std::nullopt;
  std::filesystem::path relative;
  while (!name.empty()) {
    const auto slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
    if (part.empty() || part == ".")
      continue;
    // Refused even where the result would stay inside: "a/../b" gives nothing, while "a//./b"
    // gives "a/b".
    if (part == "..")
      return std::nullopt;
    relative /= std::filesystem::path(std::string(part));
  }
  return relative;
}

}  // namespace vantorelle::framework::updater
