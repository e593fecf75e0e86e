/*
 * Adapts the plug-in's updater to the exchange interface. The factory keeps its own copy of the
 * application handle and builds a new updater at each call, so a build failure comes back as that
 * call's error. The exchange then owns its updater and passes check and download results on
 * unchanged.
 */
#include "updater/release_exchange.h"

#include "framework/updater/plugin.h"

namespace vantorelle::updater {
namespace {

constexpr std::chrono::seconds request_timeout{30};

class PluginExchange final : public ReleaseExchange {
 public:
  explicit PluginExchange(framework::updater::Updater updater) : updater_(std::move(updater)) {}
  support::Result<std::optional<framework::updater::AvailableUpdate>> check() override {
    return updater_.check();
  }
  support::Result<std::vector<std::uint8_t>> download(
      const framework::updater::AvailableUpdate& update,
      const framework::updater::DownloadProgress& progress) override {
    return updater_.download(update, progress);
  }

 private:
  framework::updater::Updater updater_;
};

}  // namespace

ReleaseExchangeFactory plugin_release_exchange(const framework::ApplicationHandle& app) {
  return [app]() -> support::Result<std::unique_ptr<ReleaseExchange>> {
    auto updater = framework::updater::updater_builder(app).timeout(request_timeout).build();
    if (!updater)
      return updater.error();
    // Made a base-class pointer here, which leaves only the conversion into the Result to the
    // return.
    return std::unique_ptr<ReleaseExchange>(std::make_unique<PluginExchange>(std::move(*updater)));
  };
}

}  // namespace vantorelle::updater
