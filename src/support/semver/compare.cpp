#include <algorithm>

#include "support/semver/version.h"

namespace vantorelle::support::semver {
namespace {

bool is_numeric(const std::string& id) {
  return !id.empty() &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::strong_ordering compare_text(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? std::strong_ordering::less
               : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

// Numeric identifiers may be longer than 64 bits, so compare them as digit strings: without leading
// zeros the longer one is larger. Build metadata may carry leading zeros ("01" and "1"): they
// compare equal as numbers and then by their text, so that only identical identifiers are equal.
std::strong_ordering compare_numeric(const std::string& a, const std::string& b) {
  const auto strip = [](const std::string& s) {
    const auto first = s.find_first_not_of('0');
    return first == std::string::npos ? std::string() : s.substr(first);
  };
  const std::string sa = strip(a), sb = strip(b);
  if (sa.size() != sb.size())
    return sa.size() <=> sb.size();
  if (auto c = compare_text(sa, sb); c != 0)
    return c;
  return compare_text(a, b);
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool na = is_numeric(a[i]), nb = is_numeric(b[i]);
    std::strong_ordering c = std::strong_ordering::equal;
    if (na && nb) {
      c = compare_numeric(a[i], b[i]);
    } else if (na != nb) {
      c = na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      c = compare_text(a[i], b[i]);
    }
    if (c != 0)
      return c;
  }
  return a.size() <=> b.size();
}

}  // namespace

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0)
    return c;
  if (auto c = a.minor <=> b.minor; c != 0)
    return c;
  if (auto c = a.patch <=> b.patch; c != 0)
    return c;
  // A release ranks above any of its pre-releases.
  if (a.pre.empty() != b.pre.empty()) {
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (auto c = compare_identifiers(a.pre, b.pre); c != 0)
    return c;
  return compare_identifiers(a.build, b.build);
}

bool operator==(const Version& a, const Version& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.pre == b.pre &&
         a.build == b.build;
}

}  // namespace vantorelle::support::semver
