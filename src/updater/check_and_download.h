#pragma once
// One update cycle: ask the endpoint for a newer release; when there is one, download and verify it
// with progress and keep it pending for installation.

#include "framework/application_handle.h"
#include "support/core/result.h"
#include "updater/release_exchange.h"

namespace vantorelle::updater {

support::Result<void> check_and_download(const framework::ApplicationHandle& app,
                                         const ReleaseExchangeFactory& exchange);

// The cycle with the plug-in's updater.
support::Result<void> check_and_download(const framework::ApplicationHandle& app);

}  // namespace vantorelle::updater
