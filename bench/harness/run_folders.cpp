/*
 * Makes one temporary base folder that holds the shared homes and a numbered runtime folder per
 * run, and deletes it all with the object. The object must therefore outlive the programs started
 * with the environments it hands out.
 */
#include "run_folders.h"

#include <stdlib.h>

#include <stdexcept>

namespace vantorelle::bench {

namespace fs = std::filesystem;

RunFolders::RunFolders() {
  std::string pattern = fs::temp_directory_path() / "vantorelle-bench-home-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make the benchmark's home folder");
  base_ = pattern;
  for (const char* name : {"data", "cache", "config"})
    fs::create_directories(base_ / name);
}

RunFolders::~RunFolders() {
  std::error_code ignored;
  fs::remove_all(base_, ignored);
}

std::map<std::string, std::string> RunFolders::next_run(const testing::XSession& x) {
  // Counting up before use names the first folder runtime-1 and never repeats a name within one
  // object.
  const fs::path runtime = base_ / ("runtime-" + std::to_string(++runs_));
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);  // 0700, as a runtime folder must be
  auto environment = x.environment();
  // Assigned after the session's variables are copied, so these four win over values of the same
  // name.
  environment["XDG_RUNTIME_DIR"] = runtime.string();
  environment["XDG_DATA_HOME"] = (base_ / "data").string();
  environment["XDG_CACHE_HOME"] = (base_ / "cache").string();
  environment["XDG_CONFIG_HOME"] = (base_ / "config").string();
  return environment;
}

}  // namespace vantorelle::bench
