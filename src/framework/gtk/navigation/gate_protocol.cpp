/*
 * Translates gate kinds to and from their message names, and verdicts to and from a nine-byte
 * record that does not depend on the machine's byte order.
 */
#include "framework/gtk/navigation/gate_protocol.h"

namespace vantorelle::framework::gtk::navigation {
namespace {

constexpr std::string_view kFirstRequestName = "request";
constexpr std::string_view kRedirectName = "redirect";
constexpr std::string_view kAboutPageName = "about";

}  // namespace

std::string_view gate_kind_name(GateKind kind) {
  switch (kind) {
    case GateKind::FirstRequest:
      return kFirstRequestName;
    case GateKind::Redirect:
      return kRedirectName;
    case GateKind::AboutPage:
      return kAboutPageName;
  }
  // Reached only by a value outside the enumeration.
  return kFirstRequestName;
}

std::optional<GateKind> parse_gate_kind(std::string_view name) {
  if (name == kFirstRequestName)
    return GateKind::FirstRequest;
  if (name == kRedirectName)
    return GateKind::Redirect;
  if (name == kAboutPageName)
    return GateKind::AboutPage;
  return std::nullopt;
}

VerdictRecord encode_verdict(const Verdict& verdict) {
  VerdictRecord record{};
  // Lowest byte first: sequence 258 gives 2, 1 and then six zeros.
  for (std::size_t i = 0; i < 8; ++i)
    record[i] = static_cast<std::uint8_t>(verdict.sequence >> (8 * i));
  record[8] = verdict.allow ? 1 : 0;
  return record;
}

Verdict decode_verdict(const VerdictRecord& record) {
  Verdict verdict;
  // Widened before the shift, because shifting a plain int by 32 or more is undefined. Bytes 2 and
  // 1 give 2 + 256 = 258.
  for (std::size_t i = 0; i < 8; ++i)
    verdict.sequence |= static_cast<std::uint64_t>(record[i]) << (8 * i);
  verdict.allow = record[8] == 1;
  return verdict;
}

}  // namespace vantorelle::framework::gtk::navigation
