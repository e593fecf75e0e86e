#pragma once
// The updater: asks the update endpoints for a manifest, decides whether it offers a newer release
// for this platform, downloads its package and verifies it against its minisign signature.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/updater/available_update.h"
#include "framework/updater/http_client.h"
#include "framework/updater/settings.h"
#include "framework/updater/transport_options.h"
#include "support/core/result.h"
#include "support/semver/version.h"

namespace vantorelle::framework::updater {

inline constexpr const char* kPluginName = "updater";
inline constexpr const char* kPluginVersion = "2.14.1";
inline constexpr const char* kNoEndpoints = "Updater does not have any endpoints set.";
inline constexpr const char* kNoExtractPath = "Failed to determine updater package extract path.";
inline constexpr const char* kNoValidManifest =
    "Could not fetch a valid release JSON from the remote";

// "updater/2.14.1".
std::string user_agent();

// Called once per received chunk, before it is kept: the chunk's length and the announced length.
using DownloadProgress =
    std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> content_length)>;

class Updater {
 public:
  // Nothing newer (also after a 204 answer), or the newer release for this platform.
  support::Result<std::optional<AvailableUpdate>> check() const;

  // The verified package bytes. A failure leaves nothing behind.
  support::Result<std::vector<std::uint8_t>> download(const AvailableUpdate& update,
                                                      const DownloadProgress& progress) const;

  // The signature check alone, as it runs again before installing.
  support::Result<void> verify(const AvailableUpdate& update,
                               std::span<const std::uint8_t> package) const;

  // The folder of the running executable, where an update may be unpacked.
  const std::filesystem::path& extract_path() const { return extract_path_; }

 private:
  friend class UpdaterBuilder;
  Updater() = default;

  UpdaterSettings settings_;
  support::semver::Version running_version_;
  std::optional<std::chrono::milliseconds> timeout_;
  HttpHeaders headers_;
  TransportOptions transport_;
  std::filesystem::path extract_path_;
};

class UpdaterBuilder {
 public:
  UpdaterBuilder(UpdaterSettings settings, support::semver::Version running_version,
                 support::Result<std::filesystem::path> executable_path);

  // Bounds each manifest request, its body included. The package download has no time limit.
  UpdaterBuilder& timeout(std::chrono::seconds limit);
  UpdaterBuilder& header(std::string name, std::string value);
  UpdaterBuilder& transport(TransportOptions options);

  // Fails with kNoEndpoints, with the system's text when the executable's path is unknown, with
  // kNoExtractPath when its folder is, or for a header that cannot be sent.
  support::Result<Updater> build() const;

 private:
  UpdaterSettings settings_;
  support::semver::Version running_version_;
  support::Result<std::filesystem::path> executable_path_;
  std::optional<std::chrono::milliseconds> timeout_;
  HttpHeaders headers_;
  TransportOptions transport_;
};

}  // namespace vantorelle::framework::updater
