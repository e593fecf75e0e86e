/*
 * Runs one update cycle and publishes its phases: checking, then idle, or downloading and ready.
 * The result is left in the shared Updates state, where installing picks it up. Errors are
 * returned without a status; checker_turn publishes them. A failed check or download leaves an
 * earlier pending update in place.
 */
#include "updater/check_and_download.h"

#include "updater/release_status.h"
#include "updater/updates.h"

namespace vantorelle::updater {

support::Result<void> check_and_download(const framework::ApplicationHandle& app,
                                         const ReleaseExchangeFactory& make_exchange) {
  notify_status(app, UpdateStatus{{"phase", "checking"}});
  auto exchange = make_exchange();
  if (!exchange)
    return exchange.error();
  auto found = (*exchange)->check();
  if (!found)
    return found.error();

  Updates& updates = app.state<Updates>();
  if (!*found) {
    updates.pending.lock()->reset();  // an older download is dropped: the endpoint offers nothing
    notify_status(app, UpdateStatus{{"checked", true}, {"phase", "idle"}});
    return {};
  }

  framework::updater::AvailableUpdate release = std::move(**found);
  // Taken before the download because release is moved into the pending slot at the end, while the
  // last status still needs both values.
  const bool mandatory = is_below_minimum(release.running_version, release.manifest_json);
  const std::string version = release.version;
  bool already_pending = false;
  {
    // The lock is held only for the comparison, not while the status is sent or the package
    // downloaded, so an install can take the pending update meanwhile.
    auto pending = updates.pending.lock();
    already_pending = *pending && (*pending)->release.version == version;
  }
  if (already_pending) {
    notify_status(app, download_status("ready", version, mandatory, 100));
    return {};
  }

  notify_status(app, download_status("downloading", version, mandatory, 0));
  DownloadProgress progress;
  auto package = (*exchange)->download(
      release, [&](std::size_t chunk, std::optional<std::uint64_t> content_length) {
        // add() may give no percentage for a chunk, and then no status is sent.
        if (auto percent = progress.add(chunk, content_length)) {
          notify_status(app, download_status("downloading", version, mandatory, *percent));
        }
      });
  if (!package)
    return package.error();
  {
    auto pending = updates.pending.lock();
    *pending = PendingUpdate{std::move(release), std::move(*package)};
  }
  notify_status(app, download_status("ready", version, mandatory, 100));
  return {};
}

support::Result<void> check_and_download(const framework::ApplicationHandle& app) {
  return check_and_download(app, plugin_release_exchange(app));
}

}  // namespace vantorelle::updater
