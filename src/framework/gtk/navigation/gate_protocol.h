#pragma once
// The private protocol between the navigation gate in the UI process and its extension in every
// web process: the tag both sides must agree on, the message names and the verdict record. Both
// sides are built from the same tree, so a mismatch means a stray or stale extension.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantorelle::framework::gtk::navigation {

// Handed to every web process as the extension's initialization data, and sent back in each
// channel message. An extension that sees another tag polices nothing and opens no channel, so the
// UI refuses every navigation of its pages.
inline constexpr std::string_view kProtocolTag = "vantorelle-navigation-gate/1";

// Extension to view, once per web page, before the page loads anything: parameters "(st)", the tag
// and the page's channel token; the message carries one descriptor, the writing end of the pipe on
// which the page waits for verdicts.
inline constexpr std::string_view kChannelMessage = "vantorelle.navigation.channel";

// Extension to view: a request of the page waits for a verdict. Parameters "(ttsss)": channel
// token, sequence number, kind, the address about to be loaded, the address it was redirected from
// (empty unless the kind is a redirect).
inline constexpr std::string_view kGateMessage = "vantorelle.navigation.gate";
inline constexpr std::string_view kGateMessageFormat = "(ttsss)";
inline constexpr std::string_view kChannelMessageFormat = "(st)";

enum class GateKind {
  FirstRequest,  // the first request of a resource load
  Redirect,      // the request that follows a server redirect
  AboutPage,     // the main frame starts loading an "about:" page, which makes no request
};

std::string_view gate_kind_name(GateKind kind);
std::optional<GateKind> parse_gate_kind(std::string_view name);

// View to extension, over the page's pipe: the sequence number of the request (8 bytes,
// little-endian) and one byte that is 1 when the request may go on.
inline constexpr std::size_t kVerdictSize = 9;
using VerdictRecord = std::array<std::uint8_t, kVerdictSize>;

struct Verdict {
  std::uint64_t sequence = 0;
  bool allow = false;
};

VerdictRecord encode_verdict(const Verdict& verdict);
// Any byte but 1 refuses.
Verdict decode_verdict(const VerdictRecord& record);

}  // namespace vantorelle::framework::gtk::navigation
