#pragma once
// The invocation key: a random secret per process that the framework's own bridge script attaches
// to every call. A call without it did not come through the bridge and is dropped.

#include <string>
#include <string_view>

#include "support/core/result.h"

namespace vantorelle::framework {

class InvocationKey {
 public:
  // 32 random bytes from the system, as 64 lower-case hex digits.
  static support::Result<InvocationKey> generate();
  // A key with a known text, for tests.
  static InvocationKey from_text(std::string text) { return InvocationKey(std::move(text)); }

  // Compares in time independent of where the texts differ.
  bool matches(std::string_view candidate) const;
  const std::string& text() const { return text_; }

 private:
  explicit InvocationKey(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace vantorelle::framework
