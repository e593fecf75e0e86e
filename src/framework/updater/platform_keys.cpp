/*
 * Lists the feed keys from the most specific to the most general, for example
 * `windows-x86_64-nsis` and then `windows-x86_64`.
 */
#include "framework/updater/platform_keys.h"

namespace vantorelle::framework::updater {

std::vector<std::string> platform_candidates(const std::string& target, const std::string& arch,
                                             const std::string& kind) {
  std::vector<std::string> keys;
  if (kind != "unknown")
    keys.push_back(target + "-" + arch + "-" + kind);
  keys.push_back(target + "-" + arch);
  return keys;
}

}  // namespace vantorelle::framework::updater
