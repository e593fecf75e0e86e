#pragma once
// The service's page address as the service last announced it.

#include <optional>

#include "support/core/guarded.h"
#include "support/url/url.h"

namespace vantorelle::shell {

struct PageUrl {
  // Replaced by each announcement; emptied by one that does not parse; kept across restarts.
  support::Guarded<std::optional<support::url::Url>> url;
};

// A copy of the address, taken under the lock and released at once.
std::optional<support::url::Url> page_url_snapshot(PageUrl& page);

}  // namespace vantorelle::shell
