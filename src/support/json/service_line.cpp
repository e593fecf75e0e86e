#include "support/json/service_line.h"

#include <string_view>

#include "support/utf8/white_space.h"

namespace vantorelle::support::json {
namespace {

// Whether the arrays and objects of `text` nest at most kMaxServiceLineDepth deep. Brackets inside
// strings do not count. Checked before parsing so that no parse ever builds a deeper value. For
// text that is not JSON the answer does not matter: the parser refuses it anyway.
bool nesting_within_limit(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > kMaxServiceLineDepth)
          return false;
        break;
      case ']':
      case '}':
        if (depth > 0)
          --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

std::optional<nlohmann::json> parse_service_line(std::string_view line) {
  const auto text = utf8::trim_white_space(line);
  // nlohmann skips a leading byte-order mark; in a line it is text before the value.
  if (text.starts_with("\xEF\xBB\xBF") || !nesting_within_limit(text))
    return std::nullopt;
  try {
    // Strict parsing: one value, then only JSON white space. Duplicate members overwrite.
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr,
                                       /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (value.is_discarded())
      return std::nullopt;
    return value;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace vantorelle::support::json
