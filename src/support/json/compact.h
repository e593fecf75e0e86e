#pragma once
// The one JSON text form the shell writes: compact, keys in sorted byte order, strings escaped only
// for the quotation mark, the backslash and control characters below U+0020.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantorelle::support::json {

// `text` as a JSON string literal, quotes included: `"` and `\` are backslash-escaped; backspace,
// tab, line feed, form feed and carriage return become \b \t \n \f \r; every other byte below 0x20
// becomes \u00XX with lower-case hex digits; everything else (slash, DEL, non-ASCII bytes) is
// copied unchanged. Used to put a text into a page script.
std::string json_string_literal(std::string_view text);

// `value` without any white space, object keys in sorted byte order, strings escaped as
// json_string_literal does; ill-formed UTF-8 inside strings is replaced by U+FFFD. Never throws.
std::string dump_compact(const nlohmann::json& value);

}  // namespace vantorelle::support::json
