#pragma once
// Diagnostic lines on standard error. Each line is one write(2), so lines written by different
// threads never interleave inside a line. Failures to write are ignored: there is nowhere to report
// them.

#include <string_view>

namespace vantorelle::platform {

// Writes `line` followed by a line feed as a single write.
void write_diagnostic_line(std::string_view line);

// Writes `bytes` exactly as given, as a single write (the caller supplies the line feed).
void write_diagnostic(std::string_view bytes);

}  // namespace vantorelle::platform
