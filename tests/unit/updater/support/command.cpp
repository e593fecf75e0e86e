/*
 * Runs shell commands through popen and builds the quoted words and fixture paths that go into
 * them. Output is gathered until the pipe closes, and only then is the exit status judged.
 */
#include "support/command.h"

#include <stdio.h>
#include <sys/wait.h>

#include <stdexcept>

namespace vantorelle::testing {

std::string run_command(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    throw std::runtime_error("cannot run: " + command);
  std::string out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  const int status = pclose(pipe);
  // A child killed by a signal has no exit code, so WIFEXITED is tested before WEXITSTATUS is
  // read.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("command failed: " + command);
  }
  return out;
}

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
      // added and the word reopened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string fixture_path(const std::string& name) {
  return std::string(VANTORELLE_UPDATER_FIXTURES) + "/" + name;
}

}  // namespace vantorelle::testing
