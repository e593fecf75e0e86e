#pragma once
// The address asked for a manifest: the endpoint's text with its template variables filled in.

#include <string>
#include <string_view>

namespace vantorelle::framework::updater {

struct TemplateValues {
  std::string current_version;
  std::string target;
  std::string arch;
  std::string bundle_type;
};

// Replaces "{{current_version}}", "{{target}}", "{{arch}}" and "{{bundle_type}}", each first in its
// percent-encoded spelling ("%7B%7B...%7D%7D", as a parsed URL's path carries it) and then plain.
// The version is percent-encoded: control characters, "+", DEL and non-ASCII bytes.
std::string fill_endpoint_template(std::string_view endpoint, const TemplateValues& values);

std::string percent_encode_version(std::string_view version);

}  // namespace vantorelle::framework::updater
