#pragma once
// The Unicode White_Space property, for trimming text that arrives from outside.

#include <string_view>

namespace vantorelle::support::utf8 {

// `text` without the White_Space code points at its start and end.
std::string_view trim_white_space(std::string_view text);

}  // namespace vantorelle::support::utf8
