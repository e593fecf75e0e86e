#include "support/url/idna.h"

#include <idn2.h>

#include <cstdlib>
#include <vector>

#include "support/url/ascii.h"
#include "support/url/punycode.h"
#include "support/url/utf8.h"

// libidn2 does the UTS #46 mapping, normalisation and validity checks, one label at a time. It
// always applies the hyphen rules that the URL Standard turns off and limits the length of names as
// DNS does; working label by label avoids the length limit on whole names, ASCII labels never reach
// it, and the hyphen rules are side-stepped by mapping with '+' (which behaves like '-' in every
// other rule) in place of each hyphen and restoring the hyphens in the result.

namespace vantorelle::support::url::detail {
namespace {

constexpr std::string_view kAcePrefix = "xn--";

// Code points that UTS #46 maps to a full stop and so separate labels.
constexpr std::string_view kSeparators[] = {".", "\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"};
// Code points that UTS #46 maps to a hyphen-minus.
constexpr std::string_view kHyphens[] = {"-", "\xEF\xB9\xA3", "\xEF\xBC\x8D"};
// Code points that UTS #46 maps to a plus sign: a label holding one cannot take the '+' stand-in.
constexpr std::string_view kPluses[] = {"+", "\xE2\x81\xBA", "\xE2\x82\x8A", "\xEF\xB9\xA2",
                                        "\xEF\xBC\x8B"};

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = to_ascii_lower(c);
  return out;
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= kAcePrefix.size() && lower(label.substr(0, 4)) == kAcePrefix;
}

std::vector<std::string_view> split_labels(std::string_view domain) {
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < domain.size()) {
    std::size_t separator_length = 0;
    for (std::string_view sep : kSeparators) {
      if (domain.substr(i, sep.size()) == sep)
        separator_length = sep.size();
    }
    if (separator_length == 0) {
      ++i;
      continue;
    }
    labels.push_back(domain.substr(start, i - start));
    i += separator_length;
    start = i;
  }
  labels.push_back(domain.substr(start));
  return labels;
}

struct Idn2Outcome {
  int code = IDN2_OK;
  std::string ascii;
};

Idn2Outcome idn2_label(const std::string& label) {
  char* out = nullptr;
  Idn2Outcome outcome;
  outcome.code =
      idn2_to_ascii_8z(label.c_str(), &out, IDN2_NONTRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP);
  if (outcome.code == IDN2_OK && out != nullptr)
    outcome.ascii = out;
  std::free(out);  // NOLINT: libidn2 allocates with malloc
  return outcome;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s.substr(i, from.size()) == from) {
      out += to;
      i += from.size();
    } else {
      out.push_back(s[i]);
      ++i;
    }
  }
  return out;
}

// The label mapped with '+' standing in for each hyphen, then the hyphens put back.
std::optional<std::string> map_without_hyphen_rules(std::string_view label) {
  for (std::string_view plus : kPluses) {
    if (label.find(plus) != std::string_view::npos)
      return std::nullopt;
  }
  std::string stand_in(label);
  for (std::string_view hyphen : kHyphens)
    stand_in = replace_all(stand_in, hyphen, "+");
  const Idn2Outcome mapped = idn2_label(stand_in);
  if (mapped.code != IDN2_OK)
    return std::nullopt;
  if (!starts_with_ace_prefix(mapped.ascii))
    return replace_all(mapped.ascii, "+", "-");
  std::optional<std::u32string> unicode = punycode_decode(mapped.ascii.substr(kAcePrefix.size()));
  if (!unicode)
    return std::nullopt;
  for (char32_t& c : *unicode) {
    if (c == U'+')
      c = U'-';
  }
  std::optional<std::string> encoded = punycode_encode(*unicode);
  if (!encoded)
    return std::nullopt;
  return std::string(kAcePrefix) + *encoded;
}

std::optional<std::string> map_label(std::string_view label) {
  const Idn2Outcome mapped = idn2_label(std::string(label));
  if (mapped.code == IDN2_OK)
    return mapped.ascii;
  if (mapped.code == IDN2_2HYPHEN || mapped.code == IDN2_HYPHEN_STARTEND) {
    return map_without_hyphen_rules(label);
  }
  return std::nullopt;
}

// An "xn--" label must decode to a label that is already mapped and valid, with at least one
// code point outside ASCII: then mapping the decoded label gives the label back.
bool is_valid_ace_label(const std::string& label) {
  const std::optional<std::u32string> unicode = punycode_decode(std::string_view(label).substr(4));
  if (!unicode || unicode->empty())
    return false;
  std::string utf8;
  bool ascii_only = true;
  for (char32_t c : *unicode) {
    ascii_only = ascii_only && c < 0x80;
    append_utf8(utf8, c);
  }
  if (ascii_only)
    return false;
  const std::optional<std::string> again = map_label(utf8);
  return again && *again == label;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  bool first = true;
  for (std::string_view label : split_labels(domain)) {
    if (!first)
      result.push_back('.');
    first = false;
    if (is_ascii(label)) {
      std::string lowered = lower(label);
      if (starts_with_ace_prefix(lowered) && !is_valid_ace_label(lowered))
        return std::nullopt;
      result += lowered;
      continue;
    }
    // Mapping can itself produce an "xn--" label (from a compatibility hyphen, say), which must
    // then decode to a valid label; for the encoding of a valid label this holds anyway.
    const std::optional<std::string> mapped = map_label(label);
    if (!mapped || (starts_with_ace_prefix(*mapped) && !is_valid_ace_label(*mapped))) {
      return std::nullopt;
    }
    result += *mapped;
  }
  if (result.empty())
    return std::nullopt;
  return result;
}

}  // namespace vantorelle::support::url::detail
