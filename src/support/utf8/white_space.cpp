#include "support/utf8/white_space.h"

#include <array>

namespace vantorelle::support::utf8 {
namespace {

// The code points of the Unicode White_Space property, UTF-8 encoded.
constexpr std::array<std::string_view, 25> white_space_code_points = {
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
  for (auto space : white_space_code_points) {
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
  for (auto space : white_space_code_points) {
    if (text.ends_with(space)) {
      text.remove_suffix(space.size());
      return true;
    }
  }
  return false;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (strip_one_prefix(text)) {
  }
  while (strip_one_suffix(text)) {
  }
  return text;
}

}  // namespace vantorelle::support::utf8
