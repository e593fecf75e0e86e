#pragma once
// IPv4 addresses in every form the URL Standard accepts: one to four parts, each decimal, octal
// (leading 0) or hexadecimal (leading 0x), the last part filling the remaining bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantorelle::support::url::detail {

// Whether a domain must be parsed as an IPv4 address: its last label (ignoring one trailing
// empty label) is a number.
bool ends_in_a_number(std::string_view domain);
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

}  // namespace vantorelle::support::url::detail
