/*
 * Small tests on path segments, plus the one operation that removes a segment. The parser uses
 * them to resolve dot segments and to keep the drive letter of a file URL in place.
 */
#include "support/url/path.h"

#include "support/url/ascii.h"

namespace vantorelle::support::url::detail {
namespace {

// Only the first argument is folded, so the second must already be in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_ascii_lower(a[i]) != lower[i])
      return false;
  }
  return true;
}

}  // namespace

bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ignoring_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2)))
    return false;
  if (s.size() == 2)
    return true;
  // "c:/x" qualifies, but "c:x" does not, since there the letter is just the start of a longer
  // segment.
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

void shorten_path(UrlRecord& url) {
  if (url.scheme == "file" && url.segments.size() == 1 &&
      is_normalized_windows_drive_letter(url.segments[0])) {
    return;
  }
  if (!url.segments.empty())
    url.segments.pop_back();
}

}  // namespace vantorelle::support::url::detail
