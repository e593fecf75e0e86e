#pragma once
// An installation folder made for a benchmark: a copy of the program as "vantorelle" (with its
// web-extensions folder when the build has one beside it), the fixture service as
// "bin/vantorelle.cjs" and, when given, a runtime as "runtime/node".

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantorelle::bench {

class BenchInstall {
 public:
  BenchInstall(const std::filesystem::path& program,
               const std::optional<std::filesystem::path>& runtime = std::nullopt);
  ~BenchInstall();
  BenchInstall(const BenchInstall&) = delete;
  BenchInstall& operator=(const BenchInstall&) = delete;

  std::filesystem::path dir() const { return dir_; }
  std::filesystem::path program() const { return dir_ / "vantorelle"; }
  // Where the fixture service (and a runtime stand-in) log their events: FIXTURE_LOG.
  std::filesystem::path log_file() const { return dir_ / "fixture.log"; }
  void clear_log() const;

 private:
  std::filesystem::path dir_;
};

// The fixture service's source file.
std::filesystem::path fixture_service();

// The JSON events of a fixture log, in order; lines that do not parse are skipped.
std::vector<nlohmann::json> read_events(const std::filesystem::path& log);
std::vector<nlohmann::json> events_named(const std::filesystem::path& log, const std::string& name);
// Waits until `log` holds at least `count` events named `name`; false after `limit_ms`.
bool wait_for_events(const std::filesystem::path& log, const std::string& name, std::size_t count,
                     int limit_ms);
// Waits until `log` holds an event that `match` accepts, and gives the first such event; nothing
// after `limit_ms`.
std::optional<nlohmann::json> wait_for_event(
    const std::filesystem::path& log, const std::function<bool(const nlohmann::json&)>& match,
    int limit_ms);

}  // namespace vantorelle::bench
