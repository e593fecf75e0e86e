/*
 * Splits a Windows parameter string into arguments in one pass. The outer loop skips separators
 * and starts an argument; the inner one copies characters until a separator outside quotes, so a"b
 * c"d becomes the single argument ab cd. An unclosed quote runs to the end of the text.
 */
#include "platform/posix/windows_command_line.h"

namespace vantorelle::platform::posix {
namespace {

bool is_separator(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> split_windows_parameters(std::string_view parameters) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  const std::size_t n = parameters.size();
  while (true) {
    while (i < n && is_separator(parameters[i]))
      ++i;
    if (i == n)
      break;
    std::string argument;
    bool quoted = false;
    while (i < n && (quoted || !is_separator(parameters[i]))) {
      const char c = parameters[i];
      if (c == '\\') {
        std::size_t count = 0;
        while (i < n && parameters[i] == '\\') {
          ++count;
          ++i;
        }
        // Three backslashes and a mark give one backslash and a literal mark; four give two
        // backslashes, and the mark is handled on the next round.
        if (i < n && parameters[i] == '"') {
          argument.append(count / 2, '\\');
          if (count % 2 == 1) {
            argument.push_back('"');
            ++i;
          }
          // An even run leaves the mark to open or close a quoted part below.
        } else {
          argument.append(count, '\\');
        }
      } else if (c == '"') {
        // Inside quotes a doubled mark is literal, so "a""b" gives a"b.
        if (quoted && i + 1 < n && parameters[i + 1] == '"') {
          argument.push_back('"');
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument.push_back(c);
        ++i;
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace vantorelle::platform::posix
