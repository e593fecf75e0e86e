/*
 * Reads a Version from text in one pass from left to right, with a cursor that is not moved back.
 * Version::parse takes three numbers separated by dots, then an optional list after '-', then an
 * optional list after '+', and refuses whatever is left. The number reader stops at the first
 * character that is not a digit and leaves it for the caller to judge. The first failure ends the
 * parse, so a partly filled Version is not returned.
 */
#include <cstddef>
#include <limits>

#include "support/semver/version.h"

namespace vantorelle::support::semver {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Bytes outside printable ASCII are shown in hex to keep messages readable: a tab becomes byte
// 0x09. Without the cast to unsigned, a negative char would index the hex table out of range.
std::string describe(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7f)
    return std::string("'") + c + "'";
  static const char* const hex = "0123456789abcdef";
  return std::string("byte 0x") + hex[byte >> 4] + hex[byte & 0xf];
}

// Reads the text from `pos` while the parser moves forward; every failure names the part it was in.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  // Neither peek nor skip checks the bound, so at_end has to be tested first.
  char peek() const { return text_[pos_]; }
  void skip() { ++pos_; }

  Result<std::uint64_t> number(const char* part) {
    if (at_end())
      return make_error(std::string("unexpected end of input while parsing ") + part);
    if (!is_digit(peek())) {
      return make_error("unexpected character " + describe(peek()) + " while parsing " + part);
    }
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    while (!at_end() && is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(peek() - '0');
      // Tested before multiplying, because unsigned arithmetic would wrap silently. With value
      // 1844674407370955161 a next digit of 5 still fits (18446744073709551615), while for 6 the
      // limit drops to 1844674407370955160 and the number is refused.
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        return make_error(std::string("value of ") + part + " exceeds the largest 64-bit number");
      }
      value = value * 10 + digit;
      skip();
    }
    // A single 0 passes and 01 does not.
    if (pos_ - start > 1 && text_[start] == '0') {
      return make_error(std::string("invalid leading zero in ") + part);
    }
    return value;
  }

  // Dot-separated identifiers up to the end or `stop`.
  Result<std::vector<std::string>> identifiers(const char* part, bool numeric_rules, char stop) {
    std::vector<std::string> out;
    while (true) {
      const std::size_t start = pos_;
      while (!at_end() && is_identifier_char(peek()))
        skip();
      std::string_view id = text_.substr(start, pos_ - start);
      if (id.empty()) {
        if (at_end())
          return make_error(std::string("empty identifier segment in ") + part);
        if (peek() == '.' || peek() == stop) {
          return make_error(std::string("empty identifier segment in ") + part);
        }
        return make_error("unexpected character " + describe(peek()) + " in " + part);
      }
      // Only identifiers made wholly of digits fall under this rule: 01 is refused, 0 and 01a
      // pass.
      if (numeric_rules && id.size() > 1 && id[0] == '0' && all_digits(id)) {
        return make_error(std::string("invalid leading zero in ") + part);
      }
      out.emplace_back(id);
      // The stop character stays unread, so that Version::parse can see the '+' and go on to the
      // build metadata. After a dot the loop runs again, which makes a trailing dot an empty
      // segment.
      if (at_end() || peek() == stop)
        return out;
      if (peek() != '.')
        return make_error("unexpected character " + describe(peek()) + " in " + part);
      skip();
    }
  }

 private:
  static bool all_digits(std::string_view s) {
    for (char c : s) {
      if (!is_digit(c))
        return false;
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

Result<Version> Version::parse(std::string_view text) {
  if (text.empty())
    return make_error("empty string, expected a semver version");
  Reader in(text);
  Version v;

  const char* const parts[] = {"major version number", "minor version number",
                               "patch version number"};
  std::uint64_t* const fields[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto n = in.number(parts[i]);
    if (!n)
      return n.error();
    *fields[i] = *n;
    if (i < 2) {
      if (in.at_end()) {
        return make_error(std::string("unexpected end of input while parsing ") + parts[i + 1]);
      }
      if (in.peek() != '.') {
        return make_error("unexpected character " + describe(in.peek()) + " after " + parts[i]);
      }
      in.skip();
    }
  }

  if (!in.at_end() && in.peek() == '-') {
    in.skip();
    auto pre = in.identifiers("pre-release identifier", true, '+');
    if (!pre)
      return pre.error();
    v.pre = std::move(*pre);
  }
  if (!in.at_end() && in.peek() == '+') {
    in.skip();
    // With '\0' as the stop, a NUL byte after an identifier ends the list here and is then refused
    // by the check for leftover text.
    auto build = in.identifiers("build metadata", false, '\0');
    if (!build)
      return build.error();
    v.build = std::move(*build);
  }
  // A list that was read holds at least one identifier, so an empty one means that the part was
  // absent. That tells which part came last: 1.2.3x is reported as 'x' after the patch version
  // number.
  if (!in.at_end()) {
    const char* after = v.build.empty() ? (v.pre.empty() ? "patch version number" : "pre-release")
                                        : "build metadata";
    return make_error("unexpected character " + describe(in.peek()) + " after " + after);
  }
  return v;
}

}  // namespace vantorelle::support::semver
