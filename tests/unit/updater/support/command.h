#pragma once
// Runs a shell command for a test and gives its standard output; a command that fails throws, so
// the test fails with the command in its message.

#include <string>

namespace vantorelle::testing {

std::string run_command(const std::string& command);

// Quotes `text` as one shell word.
std::string shell_quote(const std::string& text);

// A fixture script of tests/fixtures/updater.
std::string fixture_path(const std::string& name);

}  // namespace vantorelle::testing
