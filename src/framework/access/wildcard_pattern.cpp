#include "framework/access/wildcard_pattern.h"

#include <cstddef>

namespace vantorelle::framework {
namespace {

// The length of the UTF-8 sequence that starts with `lead`; a stray byte counts as one character.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8)
    return 4;
  if (lead >= 0xE0)
    return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0)
    return 2;
  return 1;
}

std::size_t next_character(std::string_view text, std::size_t at) {
  std::size_t length = sequence_length(static_cast<unsigned char>(text[at]));
  return at + length <= text.size() ? at + length : text.size();
}

}  // namespace

support::Result<WildcardPattern> WildcardPattern::compile(std::string_view text) {
  WildcardPattern pattern;
  pattern.text_ = std::string(text);
  auto literal = [&pattern]() -> std::string& {
    if (pattern.tokens_.empty() || pattern.tokens_.back().kind != Kind::Literal)
      pattern.tokens_.push_back(Token{Kind::Literal, {}});
    return pattern.tokens_.back().literal;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      if (i + 1 == text.size())
        return support::Error{"wildcard pattern '" + std::string(text) + "' ends in '\\'"};
      literal().push_back(text[++i]);
    } else if (c == '*') {
      // Runs of stars are one star.
      if (pattern.tokens_.empty() || pattern.tokens_.back().kind != Kind::AnyRun)
        pattern.tokens_.push_back(Token{Kind::AnyRun, {}});
    } else if (c == '?') {
      pattern.tokens_.push_back(Token{Kind::AnyOne, {}});
    } else {
      literal().push_back(c);
    }
  }
  return pattern;
}

bool WildcardPattern::has_wildcard() const {
  for (const Token& token : tokens_) {
    if (token.kind != Kind::Literal)
      return true;
  }
  return false;
}

bool WildcardPattern::matches(std::string_view text) const {
  // Greedy matching with one backtrack point, the last star: linear in practice and never
  // exponential.
  std::size_t token = 0;
  std::size_t at = 0;
  std::size_t star_token = tokens_.size();  // none yet
  std::size_t star_at = 0;
  while (true) {
    if (token < tokens_.size()) {
      const Token& current = tokens_[token];
      switch (current.kind) {
        case Kind::AnyRun:
          star_token = token++;
          star_at = at;
          continue;
        case Kind::AnyOne:
          if (at < text.size()) {
            at = next_character(text, at);
            ++token;
            continue;
          }
          break;
        case Kind::Literal:
          if (text.substr(at).starts_with(current.literal)) {
            at += current.literal.size();
            ++token;
            continue;
          }
          break;
      }
    } else if (at == text.size()) {
      return true;
    }
    // A mismatch: let the last star take one more character, or fail.
    if (star_token == tokens_.size() || star_at >= text.size())
      return false;
    star_at = next_character(text, star_at);
    at = star_at;
    token = star_token + 1;
  }
}

}  // namespace vantorelle::framework
