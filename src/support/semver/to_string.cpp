/*
 * Writes a Version as text, joining both identifier lists onto the three numbers so that an empty
 * list adds nothing, not even its lead character.
 */
#include "support/semver/version.h"

namespace vantorelle::support::semver {
namespace {

void append_joined(std::string& out, char lead, const std::vector<std::string>& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    out += i == 0 ? lead : '.';
    out += ids[i];
  }
}

}  // namespace

std::string Version::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  append_joined(out, '-', pre);
  append_joined(out, '+', build);
  return out;
}

}  // namespace vantorelle::support::semver
