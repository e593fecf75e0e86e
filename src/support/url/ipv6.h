#pragma once
// IPv6 addresses as the URL Standard parses (with "::" compression and a trailing dotted IPv4 part)
// and serialises them (lower-case hex, the first longest run of zero pieces compressed).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantorelle::support::url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Parses the text between the brackets.
std::optional<Ipv6Address> parse_ipv6(std::string_view input);
// The serialisation in brackets, as a host is written in a URL.
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace vantorelle::support::url::detail
