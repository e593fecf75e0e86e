#pragma once
// What this build is, as the update feed names it. The feed is the Windows feed, so the values are
// the Windows build's, whatever system this copy was compiled on.

#include <string>
#include <vector>

namespace vantorelle::framework::updater {

inline constexpr const char* kTarget = "windows";
inline constexpr const char* kArch = "x86_64";
// The installer kind the bundler marks the executable with.
inline constexpr const char* kInstallerKind = "nsis";

// "target-arch-kind", then "target-arch"; only the latter when the kind is "unknown".
std::vector<std::string> platform_candidates(const std::string& target, const std::string& arch,
                                             const std::string& kind);

}  // namespace vantorelle::framework::updater
