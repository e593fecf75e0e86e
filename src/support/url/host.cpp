/*
 * Turns the host text of a URL into a Host along one of three paths: a leading bracket means IPv6,
 * an opaque host is checked and percent-encoded, and the rest is treated as a domain. A domain is
 * percent-decoded, mapped to ASCII and then checked for forbidden characters, in that order,
 * because decoding can bring in characters that the input did not show. IPv4 is tried last, on the
 * mapped text.
 */
#include "support/url/host.h"

#include <optional>
#include <string>

#include "support/url/idna.h"
#include "support/url/ipv4.h"
#include "support/url/ipv6.h"
#include "support/url/percent_encoding.h"
#include "support/url/utf8.h"

namespace vantorelle::support::url::detail {
namespace {

// The length is passed because the text begins with a NUL, where a view built from the pointer
// alone would end.
constexpr std::string_view kForbiddenHostCodePoints{"\0\t\n\r #/:<>?@[\\]^|", 17};

bool is_forbidden_host_code_point(char c) {
  return kForbiddenHostCodePoints.find(c) != std::string_view::npos;
}

bool is_forbidden_domain_code_point(char c) {
  const auto b = static_cast<unsigned char>(c);
  // '%' is refused only in domains, where it can remain after decoding: %25 becomes '%'.
  return is_forbidden_host_code_point(c) || b <= 0x1F || c == '%' || b == 0x7F;
}

Result<Host> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(c))
      return make_error("invalid domain character");
  }
  Host host;
  // An empty opaque host is accepted with a kind of its own, while an empty domain is an error.
  host.kind = input.empty() ? Host::Kind::empty : Host::Kind::opaque;
  append_percent_encoded(host.serialized, input, EncodeSet::c0_control);
  return host;
}

}  // namespace

Result<Host> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']')
      return make_error("invalid IPv6 address");
    const std::optional<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address)
      return make_error("invalid IPv6 address");
    return Host{Host::Kind::ipv6, serialize_ipv6(*address)};
  }
  if (is_opaque)
    return parse_opaque_host(input);
  if (input.empty())
    return make_error("empty host");

  const std::string domain = sanitize_utf8(percent_decode(input));
  // Forbidden either way; checked first because libidn2 reads C strings.
  if (domain.find('\0') != std::string::npos)
    return make_error("invalid domain character");
  const std::optional<std::string> ascii = domain_to_ascii(domain);
  if (!ascii)
    return make_error("invalid international domain name");
  for (char c : *ascii) {
    if (is_forbidden_domain_code_point(c))
      return make_error("invalid domain character");
  }
  // From here there is no way back to a plain domain: if parse_ipv4 fails, so does the host.
  if (ends_in_a_number(*ascii)) {
    const std::optional<std::uint32_t> address = parse_ipv4(*ascii);
    if (!address)
      return make_error("invalid IPv4 address");
    return Host{Host::Kind::ipv4, serialize_ipv4(*address)};
  }
  return Host{Host::Kind::domain, *ascii};
}

}  // namespace vantorelle::support::url::detail
