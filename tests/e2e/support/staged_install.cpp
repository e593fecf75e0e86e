/*
 * Lays out a throwaway installation in a fresh temporary folder and reads back what was recorded
 * there. The constructor copies in the build's executable, its extensions and the fixture service,
 * and can add a recording runtime that writes argv.txt. The readers keep no position: each call
 * reads its file again from the start, so waiting for events is just reading until enough are
 * there. The destructor deletes the folder, logs included.
 */
#include "staged_install.h"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "program_run.h"

namespace vantorelle::testing {

StagedInstall::StagedInstall(bool with_runtime, const std::string& program_name) {
  // mkdtemp replaces the X's in place, so it needs a writable buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "vantorelle-install-XXXXXX");
  dir_ = ::mkdtemp(pattern.data());
  namespace fs = std::filesystem;
  fs::copy_file(build_dir() + "/" + program_name, program());
  // The navigation extension sits in web-extensions/ beside the executable.
  fs::copy(build_dir() + "/web-extensions", dir_ / "web-extensions", fs::copy_options::recursive);
  fs::create_directories(dir_ / "bin");
  fs::copy_file(source_dir() + "/tests/fixtures/services/service.cjs", dir_ / "bin/vantorelle.cjs");
  if (with_runtime) {
    fs::create_directories(dir_ / "runtime");
    std::ofstream runtime(dir_ / "runtime/node");
    // $0 goes first, then one argument a line, into the folder above runtime/. exec keeps the
    // process id, so a signal sent to the script's process reaches node.
    runtime << "#!/bin/sh\n"
               "printf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/../argv.txt\"\n"
               "exec node \"$@\"\n";
    runtime.close();
    fs::permissions(dir_ / "runtime/node", fs::perms::owner_all);
  }
}

StagedInstall::~StagedInstall() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> StagedInstall::runtime_argv() const {
  std::ifstream file(dir_ / "argv.txt");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line))
    lines.push_back(line);
  return lines;
}

std::vector<nlohmann::json> read_fixture_events(const std::filesystem::path& log) {
  std::ifstream file(log);
  std::vector<nlohmann::json> events;
  std::string line;
  while (std::getline(file, line)) {
    // With exceptions off, a line caught half-written parses to a discarded value; it is skipped
    // now and read whole by a later call.
    auto event = nlohmann::json::parse(line, nullptr, false);
    if (event.is_object())
      events.push_back(std::move(event));
  }
  return events;
}

std::vector<nlohmann::json> fixture_events_named(const std::filesystem::path& log,
                                                 const std::string& name) {
  std::vector<nlohmann::json> named;
  for (auto& event : read_fixture_events(log)) {
    if (event.value("event", "") == name)
      named.push_back(std::move(event));
  }
  return named;
}

std::vector<nlohmann::json> StagedInstall::events() const {
  return read_fixture_events(log_file());
}

std::vector<nlohmann::json> StagedInstall::events_named(const std::string& name) const {
  return fixture_events_named(log_file(), name);
}

bool StagedInstall::wait_for_events(const std::string& name, std::size_t count,
                                    int milliseconds) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (events_named(name).size() >= count)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look after the deadline, so a limit of 0 still checks once.
  return events_named(name).size() >= count;
}

}  // namespace vantorelle::testing
