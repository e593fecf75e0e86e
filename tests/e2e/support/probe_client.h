#pragma once
// Asks the test executable's page probe to evaluate an expression in the window "main".

#include <chrono>
#include <optional>
#include <string>

namespace vantorelle::testing {

// The result as JSON text, "error: ..." from the probe, or nothing when the probe cannot be
// reached.
std::optional<std::string> probe(const std::string& socket_path, const std::string& expression);

// Evaluates `expression` until it gives `expected` (JSON text) or `limit` passes; gives the last
// answer.
std::string probe_until(const std::string& socket_path, const std::string& expression,
                        const std::string& expected, std::chrono::milliseconds limit);

}  // namespace vantorelle::testing
