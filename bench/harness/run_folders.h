#pragma once
// The folders a benchmark's programs run in: one data, cache and configuration home for the whole
// benchmark, so every run after the first finds the engine's files as a repeated start does, and a
// new runtime folder for each run, so a run never meets the instance lock or hand-over socket of
// the run before it.

#include <filesystem>
#include <map>
#include <string>

#include "x_session.h"

namespace vantorelle::bench {

class RunFolders {
 public:
  RunFolders();
  ~RunFolders();
  RunFolders(const RunFolders&) = delete;
  RunFolders& operator=(const RunFolders&) = delete;

  // The environment of the next run: the X session's, the homes and a new XDG_RUNTIME_DIR.
  std::map<std::string, std::string> next_run(const testing::XSession& x);

 private:
  std::filesystem::path base_;
  int runs_ = 0;
};

}  // namespace vantorelle::bench
