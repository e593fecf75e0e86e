#pragma once
// Path segments: dot segments, Windows drive letters and shortening, as the URL Standard defines
// them.

#include <string_view>

#include "support/url/url_record.h"

namespace vantorelle::support::url::detail {

bool is_single_dot_segment(std::string_view segment);         // "." or "%2e"
bool is_double_dot_segment(std::string_view segment);         // "..", ".%2e", "%2e.", "%2e%2e"
bool is_windows_drive_letter(std::string_view s);             // "c:" or "c|"
bool is_normalized_windows_drive_letter(std::string_view s);  // "c:"
// Whether s begins with a drive letter followed by nothing or by '/', '\', '?' or '#'.
bool starts_with_windows_drive_letter(std::string_view s);
// Drops the last segment, except a lone drive letter of a file URL.
void shorten_path(UrlRecord& url);

}  // namespace vantorelle::support::url::detail
