/*
 * Lays out a throwaway installation under the system's temporary folder, deletes it with the
 * object, and reads back the event log kept inside it. The two waits poll that log, parsing it
 * afresh each time, until it holds what the caller asked for or the time is up. They also accept
 * events already there, so clear_log() has to come before a run that reuses the folder.
 */
#include "bench_install.h"

#include "staged_install.h"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "program_run.h"

namespace vantorelle::bench {

namespace fs = std::filesystem;

BenchInstall::BenchInstall(const fs::path& program, const std::optional<fs::path>& runtime) {
  // mkdtemp replaces the six X's in place, so it needs a writable string, and the same string then
  // names the new folder.
  std::string pattern = fs::temp_directory_path() / "vantorelle-bench-install-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make an installation folder");
  dir_ = pattern;
  try {
    fs::copy_file(program, this->program());
    const fs::path extensions = program.parent_path() / "web-extensions";
    if (fs::is_directory(extensions))
      fs::copy(extensions, dir_ / "web-extensions", fs::copy_options::recursive);
    // copy_file does not create parent folders, so bin and runtime must exist before their files
    // are copied.
    fs::create_directories(dir_ / "bin");
    fs::copy_file(fixture_service(), dir_ / "bin/vantorelle.cjs");
    if (runtime) {
      fs::create_directories(dir_ / "runtime");
      fs::copy_file(*runtime, dir_ / "runtime/node");
    }
  } catch (...) {
    // With an error code passed in, a failed clean-up cannot throw and take the place of the
    // exception passed on below.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);  // the destructor of a half-made object does not run
    throw;
  }
}

BenchInstall::~BenchInstall() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void BenchInstall::clear_log() const {
  std::error_code ignored;
  fs::remove(log_file(), ignored);
}

fs::path fixture_service() {
  return fs::path(testing::source_dir()) / "tests/fixtures/services/service.cjs";
}

std::vector<nlohmann::json> read_events(const fs::path& log) {
  return testing::read_fixture_events(log);
}

std::vector<nlohmann::json> events_named(const fs::path& log, const std::string& name) {
  return testing::fixture_events_named(log, name);
}

bool wait_for_events(const fs::path& log, const std::string& name, std::size_t count,
                     int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (events_named(log, name).size() < count) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::optional<nlohmann::json> wait_for_event(
    const fs::path& log, const std::function<bool(const nlohmann::json&)>& match, int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  // The log is read before the clock is checked, so a limit of 0 still gives one full look at what
  // is already there.
  while (true) {
    for (auto& event : read_events(log)) {
      if (match(event))
        return std::move(event);
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace vantorelle::bench
