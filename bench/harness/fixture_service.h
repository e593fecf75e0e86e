#pragma once
// The fixture service run by a benchmark itself, outside the shell, with its standard input held
// open (it ends when its input ends).

#include <sys/types.h>

#include <map>
#include <string>

namespace vantorelle::bench {

class FixtureService {
 public:
  // Starts `node` on the fixture service with `environment` on top of the benchmark's own; throws
  // std::runtime_error when it cannot.
  FixtureService(const std::string& node, const std::map<std::string, std::string>& environment);
  ~FixtureService();  // closes its input, then kills it if it still runs
  FixtureService(const FixtureService&) = delete;
  FixtureService& operator=(const FixtureService&) = delete;

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

// The absolute path of `name` in PATH, or `name` itself when no folder holds it.
std::string find_in_path(const std::string& name);

}  // namespace vantorelle::bench
