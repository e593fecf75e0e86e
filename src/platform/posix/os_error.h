#pragma once
// The system's text for an errno value, the form every error of the process layer carries:
// "No such file or directory (os error 2)".

#include <cstring>
#include <string>

namespace vantorelle::platform::posix {

inline std::string os_error_text(int code) {
  char buffer[256];
  // GNU strerror_r: gives the text, which may or may not live in `buffer`.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace vantorelle::platform::posix
