#pragma once
// UTF-8 checks for text that arrives from outside (pipes, files): validation, and the Encoding
// Standard's "UTF-8 decode with replacement", where each maximal subpart of an ill-formed sequence
// becomes one U+FFFD.

#include <string>
#include <string_view>

namespace vantorelle::support::utf8 {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool is_valid(std::string_view bytes);

// `bytes` with every maximal subpart of an ill-formed sequence replaced by U+FFFD (EF BF BD).
// Well-formed input comes back unchanged.
std::string replace_invalid(std::string_view bytes);

}  // namespace vantorelle::support::utf8
