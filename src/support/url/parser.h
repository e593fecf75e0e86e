#pragma once
// The basic URL parser of the URL Standard, without a state override.

#include <string_view>

#include "support/core/result.h"
#include "support/url/url_record.h"

namespace vantorelle::support::url::detail {

// Parses input (any bytes; ill-formed UTF-8 reads as U+FFFD) against an optional base.
Result<UrlRecord> parse_url(std::string_view input, const UrlRecord* base);

}  // namespace vantorelle::support::url::detail
