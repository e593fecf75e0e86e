#pragma once
// The URL serialiser: the href of a URL record.

#include <string>

#include "support/url/url_record.h"

namespace vantorelle::support::url::detail {

std::string serialize_path(const UrlRecord& url);
std::string serialize_url(const UrlRecord& url);

}  // namespace vantorelle::support::url::detail
