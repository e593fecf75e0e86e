// Updater throughput on a large package, against the reference tools:
//   verification: Updater::verify (minisign, prehashed) against `minisign -V`, same file;
//   download: Updater::download (HTTPS over loopback, then verification) against
//   `curl -o /dev/null`, same server, with this process's peak memory growth.
// Every figure is the best of a few runs. Ratios above 1 mean we are faster.
//
//   updater_bench [megabytes]      (default 512)
//
// The download is measured in a child process (this program run with "download ..."), so that its
// peak memory is its own.

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/updater/updater.h"
#include "support/base64/base64.h"
#include "support/command.h"
#include "support/signing.h"
#include "temp_folder.h"
#include "support/update_server.h"

namespace {

using namespace vantorelle;
using Clock = std::chrono::steady_clock;
using framework::updater::AvailableUpdate;

constexpr int kRuns = 5;

double best_seconds(const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

std::uint64_t status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0)
      return std::stoull(line.substr(std::string(field).size()));
  }
  return 0;
}

void write_package(const std::filesystem::path& file, std::uint64_t bytes) {
  std::ofstream out(file, std::ios::binary);
  std::vector<char> block(1 << 20);
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  for (std::uint64_t written = 0; written < bytes; written += block.size()) {
    for (auto& c : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      c = static_cast<char>(state);
    }
    out.write(block.data(),
              static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), bytes - written)));
  }
}

std::vector<std::uint8_t> read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(file));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

framework::updater::UpdaterSettings settings(const std::string& pubkey_file) {
  nlohmann::json s = {{"endpoints", {"https://127.0.0.1/unused"}},
                      {"pubkey", support::base64::encode(testing::read_file(pubkey_file))},
                      {"requireSignedVersion", true}};
  return *framework::updater::read_updater_settings(s);
}

framework::updater::Updater make_updater(const std::string& pubkey_file, const std::string& ca) {
  auto transport = framework::updater::default_transport_options();
  transport.extra_ca_file = ca;
  transport.max_package_bytes = std::uint64_t{1} << 40;
  auto built = framework::updater::UpdaterBuilder(settings(pubkey_file),
                                                  *support::semver::Version::parse("0.2.51"),
                                                  std::filesystem::path("/opt/v/vantorelle"))
                   .transport(transport)
                   .build();
  if (!built)
    throw std::runtime_error(built.message());
  return std::move(built).value();
}

AvailableUpdate release(const std::string& url, const std::string& sig_file,
                        const std::string& pubkey_file) {
  AvailableUpdate u;
  u.version = "1.2.3";
  u.running_version = "0.2.51";
  u.download_url = url;
  u.signature = support::base64::encode(testing::read_file(sig_file));
  u.settings = settings(pubkey_file);
  return u;
}

// Child: prints "<download s> <peak growth KiB> <transfer, bytes dropped, s> <transfer into memory,
// s>", the times the best of interleaved runs so that warming up favours none of them.
int download_child(char** argv) {
  const std::string url = argv[2], sig = argv[3], pub = argv[4], ca = argv[5];
  const auto updater = make_updater(pub, ca);
  const AvailableUpdate update = release(url, sig, pub);
  const auto download = [&] {
    auto package = updater.download(update, [](std::size_t, std::optional<std::uint64_t>) {});
    if (!package)
      throw std::runtime_error(package.message());
  };

  // The first download alone decides the peak.
  const std::uint64_t baseline = status_kib("VmRSS:");
  download();
  const std::uint64_t growth = status_kib("VmHWM:") - baseline;

  framework::updater::HttpClientOptions options;
  options.user_agent = framework::updater::user_agent();
  options.extra_ca_file = ca;
  const framework::updater::HttpClient client(options);
  framework::updater::ResponseHandlers drop;
  drop.on_chunk = [](std::span<const std::uint8_t>) -> support::Result<void> { return {}; };
  std::vector<std::uint8_t> kept;
  framework::updater::ResponseHandlers keep;
  keep.on_head = [&](const framework::updater::ResponseHead& head) -> support::Result<bool> {
    std::vector<std::uint8_t>().swap(kept);  // fresh memory each time, as a download has
    kept.reserve(std::stoull(head.content_length.value_or("0")));
    return true;
  };
  keep.on_chunk = [&](std::span<const std::uint8_t> chunk) -> support::Result<void> {
    kept.insert(kept.end(), chunk.begin(), chunk.end());
    return {};
  };
  const auto get = [&](const framework::updater::ResponseHandlers& handlers) {
    return [&] {
      if (auto r = client.get(url, {}, handlers); r.error)
        throw std::runtime_error(*r.error);
    };
  };

  double best[3] = {1e300, 1e300, 1e300};
  const std::function<void()> runs[3] = {download, get(drop), get(keep)};
  for (int round = 0; round < kRuns; ++round) {
    for (int k = 0; k < 3; ++k) {
      const auto start = Clock::now();
      runs[k]();
      best[k] = std::min(best[k], std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  std::cout << best[0] << " " << growth << " " << best[1] << " " << best[2] << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc > 1 && std::string(argv[1]) == "download")
    return download_child(argv);
  const std::uint64_t megabytes = argc > 1 ? std::stoull(argv[1]) : 512;
  const std::uint64_t bytes = megabytes << 20;

  testing::TempFolder dir;
  testing::run_command("sh " + testing::shell_quote(testing::fixture_path("make_test_ca.sh")) +
                       " " + testing::shell_quote(dir.path().string()));
  testing::SigningKeys keys(dir.path());
  const auto package = dir / "package.exe";
  write_package(package, bytes);
  keys.sign_file(package, "timestamp:1\tversion:1.2.3");
  const std::string sig = package.string() + ".minisig";
  const std::string pub = (dir / "main.pub").string();
  const std::string ca = (dir / "ca.crt").string();
  const double mib = static_cast<double>(bytes) / (1 << 20);

  std::cout << "package: " << megabytes << " MiB\n";

  // Verification.
  const double cli_verify = best_seconds([&] {
    testing::run_command("minisign -V -q -p " + testing::shell_quote(pub) + " -m " +
                         testing::shell_quote(package.string()) + " -x " +
                         testing::shell_quote(sig));
  });
  {
    const auto updater = make_updater(pub, ca);
    const AvailableUpdate update = release("https://127.0.0.1/unused", sig, pub);
    const auto data = read_all(package);
    const double ours = best_seconds([&] {
      if (auto r = updater.verify(update, data); !r)
        throw std::runtime_error(r.message());
    });
    std::cout << "verify   minisign -V: " << mib / cli_verify << " MiB/s   ours: " << mib / ours
              << " MiB/s   ratio " << cli_verify / ours << " (goal >= 1.0)\n";
  }

  // Download.
  testing::UpdateServer server(dir / "server.crt", dir / "server.key");
  server.route("/package.exe", {{"body_file", package.string()}});
  const std::string url = server.url("/package.exe");
  const double cli_download = best_seconds([&] {
    testing::run_command("curl -sS --fail -o /dev/null --cacert " + testing::shell_quote(ca) + " " +
                         testing::shell_quote(url));
  });
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string child = testing::run_command(
      testing::shell_quote(self) + " download " + testing::shell_quote(url) + " " +
      testing::shell_quote(sig) + " " + testing::shell_quote(pub) + " " + testing::shell_quote(ca));
  double ours = 0;
  std::uint64_t growth_kib = 0;
  double transfer_only = 0, into_memory = 0;
  std::istringstream(child) >> ours >> growth_kib >> transfer_only >> into_memory;
  const double growth = static_cast<double>(growth_kib) * 1024 / static_cast<double>(bytes);
  std::cout << "download curl: " << mib / cli_download
            << " MiB/s   ours (with verification): " << mib / ours << " MiB/s   ratio "
            << cli_download / ours << " (goal >= 0.9)\n";
  std::cout << "transfer alone (bytes dropped) curl: " << mib / cli_download
            << " MiB/s   ours: " << mib / transfer_only << " MiB/s   ratio "
            << cli_download / transfer_only << "\n";
  std::cout << "transfer into memory, no check: " << mib / into_memory << " MiB/s   ratio "
            << cli_download / into_memory << "\n";
  std::cout << "download peak memory growth: " << growth_kib / 1024 << " MiB = " << growth
            << " x the package (goal <= 1.1)\n";
  return 0;
} catch (const std::exception& e) {
  std::cerr << "updater_bench: " << e.what() << "\n";
  return 1;
}
