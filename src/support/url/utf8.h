#pragma once
// UTF-8 as the URL Standard decodes it: every ill-formed sequence becomes one U+FFFD (the maximal
// subpart rule of the Encoding Standard).

#include <string>
#include <string_view>

namespace vantorelle::support::url::detail {

bool is_valid_utf8(std::string_view bytes);
// The bytes with each ill-formed sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view bytes);
// Code points of valid UTF-8 (sanitise first).
std::u32string decode_utf8(std::string_view valid);
void append_utf8(std::string& out, char32_t code_point);

}  // namespace vantorelle::support::url::detail
