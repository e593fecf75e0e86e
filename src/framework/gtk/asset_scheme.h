#pragma once

#include <webkit2/webkit2.h>

#include "framework/backend.h"

namespace vantorelle::framework::gtk {

// Serves the built-in pages on the asset protocol's scheme of `context`. Requests for another host
// of that scheme, and paths without a page, are answered as not found.
void register_asset_scheme(WebKitWebContext* context, AssetProtocol protocol);

}  // namespace vantorelle::framework::gtk
