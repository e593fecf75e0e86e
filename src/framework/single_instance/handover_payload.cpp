/*
 * Packs a second start into one byte string and unpacks it again. Both directions repair invalid
 * UTF-8 before the fields are used. The kind picks the separator, and split_fields then does the
 * same work for either format.
 */
#include "framework/single_instance/handover_payload.h"

#include "support/utf8/utf8.h"

namespace vantorelle::framework::single_instance {
namespace {

// "/home|app|-v" gives cwd "/home" and args "app", "-v". Without a separator the whole text is the
// cwd; empty fields are kept as empty arguments.
SecondStart split_fields(const std::string& text, char separator) {
  SecondStart start;
  std::string::size_type end = text.find(separator);
  start.cwd = text.substr(0, end);
  while (end != std::string::npos) {
    std::string::size_type from = end + 1;
    end = text.find(separator, from);
    start.args.push_back(text.substr(from, end == std::string::npos ? end : end - from));
  }
  return start;
}

}  // namespace

std::string build_handover_payload(std::string_view cwd,
                                   const std::vector<std::string>& command_line) {
  std::string payload = support::utf8::replace_invalid(cwd);
  for (const std::string& item : command_line) {
    payload.push_back('\0');
    payload += support::utf8::replace_invalid(item);
  }
  return payload;
}

std::optional<SecondStart> parse_handover(std::uint64_t kind, std::string_view payload) {
  switch (kind) {
    case kind_nul_separated:
      return split_fields(support::utf8::replace_invalid(payload), '\0');
    case kind_bar_separated:
      // With no NUL present, find gives npos and substr keeps the whole payload.
      return split_fields(support::utf8::replace_invalid(payload.substr(0, payload.find('\0'))),
                          '|');
    default:
      return std::nullopt;
  }
}

}  // namespace vantorelle::framework::single_instance
