#pragma once
// The host parser: bracketed IPv6, opaque hosts of non-special URLs, and domains (percent-decoded,
// mapped to ASCII, then read as IPv4 when they end in a number).

#include <string_view>

#include "support/core/result.h"
#include "support/url/url_record.h"

namespace vantorelle::support::url::detail {

Result<Host> parse_host(std::string_view input, bool is_opaque);

}  // namespace vantorelle::support::url::detail
