#pragma once
// The URL Standard's "domain to ASCII": UTS #46 ToASCII with CheckHyphens, UseSTD3ASCIIRules and
// VerifyDnsLength off, CheckBidi and CheckJoiners on, nontransitional processing.

#include <optional>
#include <string>
#include <string_view>

namespace vantorelle::support::url::detail {

// The ASCII form of a domain given as valid UTF-8; nullopt when it is not a valid domain.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace vantorelle::support::url::detail
