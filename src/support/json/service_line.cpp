#include "support/json/service_line.h"

#include <array>
#include <string_view>

namespace vantorelle::support::json {
namespace {

// The code points of the Unicode White_Space property, UTF-8 encoded.
constexpr std::array<std::string_view, 25> kUnicodeWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Every White_Space code point is ASCII or starts with one of these bytes; most lines start and
// end with a bracket, so the table is rarely searched.
bool may_start_white_space(unsigned char byte) {
  return byte <= 0x20 || byte == 0xC2 || (byte >= 0xE1 && byte <= 0xE3);
}
bool may_end_white_space(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x80;
}

bool strip_one_prefix(std::string_view& text) {
  if (text.empty() || !may_start_white_space(static_cast<unsigned char>(text.front())))
    return false;
  for (auto space : kUnicodeWhiteSpace) {
    if (text.starts_with(space)) {
      text.remove_prefix(space.size());
      return true;
    }
  }
  return false;
}

bool strip_one_suffix(std::string_view& text) {
  if (text.empty() || !may_end_white_space(static_cast<unsigned char>(text.back())))
    return false;
  for (auto space : kUnicodeWhiteSpace) {
    if (text.ends_with(space)) {
      text.remove_suffix(space.size());
      return true;
    }
  }
  return false;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  while (strip_one_prefix(text)) {
  }
  while (strip_one_suffix(text)) {
  }
  return text;
}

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
  const auto text = trim_unicode_white_space(line);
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
