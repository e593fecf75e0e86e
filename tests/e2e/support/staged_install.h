#pragma once
// An installation folder made for one test: the test executable, the fixture service as
// "bin/vantorelle.cjs" and, when asked, a "runtime/node" that records how it was started.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantorelle::testing {

// The events a fixture service wrote to its log, one JSON object a line; all, or those named
// `name`.
std::vector<nlohmann::json> read_fixture_events(const std::filesystem::path& log);
std::vector<nlohmann::json> fixture_events_named(const std::filesystem::path& log,
                                                 const std::string& name);

class StagedInstall {
 public:
  // `program` names the executable of the build to install ("vantorelle-test" by default).
  explicit StagedInstall(bool with_runtime, const std::string& program = "vantorelle-test");
  ~StagedInstall();

  std::filesystem::path dir() const { return dir_; }
  std::filesystem::path program() const { return dir_ / "vantorelle"; }
  std::filesystem::path log_file() const { return dir_ / "fixture.log"; }
  // The command line the recording runtime was started with, one item a line.
  std::vector<std::string> runtime_argv() const;
  // The fixture service's events so far.
  std::vector<nlohmann::json> events() const;
  std::vector<nlohmann::json> events_named(const std::string& name) const;
  // Waits until there are at least `count` events named `name`.
  bool wait_for_events(const std::string& name, std::size_t count, int milliseconds) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace vantorelle::testing
