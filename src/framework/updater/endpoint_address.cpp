/*
 * Fills an endpoint's variables by plain text replacement, one variable after another over the
 * whole text. Only the version is encoded; the other values go in as they are.
 */
#include "framework/updater/endpoint_address.h"

namespace vantorelle::framework::updater {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // Continues after the inserted text, so a value that contains the pattern itself cannot make
    // the loop run forever.
    at += to.size();
  }
}

}  // namespace

std::string percent_encode_version(std::string_view version) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (char c : version) {
    const auto byte = static_cast<unsigned char>(c);
    // A literal plus is often read as a space in a query, so "1.0.0+5" becomes "1.0.0%2B5". Spaces
    // and percent signs pass through unchanged.
    if (byte < 0x20 || byte == '+' || byte >= 0x7f) {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

std::string fill_endpoint_template(std::string_view endpoint, const TemplateValues& values) {
  const std::string version = percent_encode_version(values.current_version);
  std::string out(endpoint);
  replace_all(out, "%7B%7Bcurrent_version%7D%7D", version);
  replace_all(out, "%7B%7Btarget%7D%7D", values.target);
  replace_all(out, "%7B%7Barch%7D%7D", values.arch);
  replace_all(out, "%7B%7Bbundle_type%7D%7D", values.bundle_type);
  replace_all(out, "{{current_version}}", version);
  replace_all(out, "{{target}}", values.target);
  replace_all(out, "{{arch}}", values.arch);
  replace_all(out, "{{bundle_type}}", values.bundle_type);
  return out;
}

}  // namespace vantorelle::framework::updater
