#pragma once
// The system's text for an errno value, as error messages of the platform layer carry it.

#include <cstring>
#include <string>

namespace vantorelle::platform::posix {

inline std::string errno_text(int code) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not live in `buffer`.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace vantorelle::platform::posix
