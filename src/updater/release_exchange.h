#pragma once
// What an update cycle needs of the updater plug-in, behind an interface so the cycle can be driven
// by fakes in unit tests.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/application_handle.h"
#include "framework/updater/updater.h"
#include "support/core/result.h"

namespace vantorelle::updater {

class ReleaseExchange {
 public:
  virtual ~ReleaseExchange() = default;
  virtual support::Result<std::optional<framework::updater::AvailableUpdate>> check() = 0;
  virtual support::Result<std::vector<std::uint8_t>> download(
      const framework::updater::AvailableUpdate& update,
      const framework::updater::DownloadProgress& progress) = 0;
};

// Builds the exchange for one cycle (it can fail, e.g. without endpoints).
using ReleaseExchangeFactory = std::function<support::Result<std::unique_ptr<ReleaseExchange>>()>;

// The plug-in's updater with the cycle's 30-second request time-out.
ReleaseExchangeFactory plugin_release_exchange(const framework::ApplicationHandle& app);

}  // namespace vantorelle::updater
