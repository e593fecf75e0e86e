#pragma once
// The framework's wildcard patterns for window labels, web-view labels and page addresses: `*`
// matches any run of characters (none too), `?` exactly one character, `\` takes the next
// character literally; everything else matches itself, letter case significant. A pattern matches
// a text only as a whole.

#include <string>
#include <string_view>
#include <vector>

#include "support/core/result.h"

namespace vantorelle::framework {

class WildcardPattern {
 public:
  // Fails for a pattern that ends in a lone `\`.
  static support::Result<WildcardPattern> compile(std::string_view text);

  bool matches(std::string_view text) const;
  const std::string& text() const { return text_; }
  bool has_wildcard() const;

  friend bool operator==(const WildcardPattern& a, const WildcardPattern& b) {
    return a.text_ == b.text_;
  }

 private:
  enum class Kind { Literal, AnyOne, AnyRun };
  struct Token {
    Kind kind;
    std::string literal;  // Literal only
  };

  WildcardPattern() = default;

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace vantorelle::framework
