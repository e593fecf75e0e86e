#pragma once
// Semantic Versioning 2.0.0 versions: MAJOR.MINOR.PATCH with optional pre-release and build
// metadata.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/core/result.h"

namespace vantorelle::support::semver {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, empty when none
  std::vector<std::string> build;  // build-metadata identifiers, empty when none

  // Strict: no surrounding blanks, no "v" prefix, no leading zeros in numbers, every identifier
  // non-empty and of [0-9A-Za-z-]. Numbers must fit in 64 bits.
  static Result<Version> parse(std::string_view text);
  std::string to_string() const;
};

// SemVer precedence (a pre-release is lower than its release; numeric identifiers compare as
// numbers and below alphanumeric ones), then build metadata compared the same way, so that the
// order is total and agrees with ==.
std::strong_ordering compare(const Version& a, const Version& b);

// Every part equal, build metadata included.
bool operator==(const Version& a, const Version& b);
inline std::strong_ordering operator<=>(const Version& a, const Version& b) {
  return compare(a, b);
}

}  // namespace vantorelle::support::semver
