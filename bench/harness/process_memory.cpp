/*
 * Reads memory figures and parent-child relations from the text files under /proc. Trees are built
 * from one pass over the running processes, which is then searched by parent pid; total_pss_kib()
 * takes such a list and reads each process's share afterwards. Processes may end at any moment in
 * between, so a missing file counts as no value and not as an error.
 */
#include "process_memory.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace vantorelle::bench {
namespace {

// The value in KiB of the line "`key` N kB" of a /proc file.
std::optional<long> kib_field(const std::string& path, const std::string& key) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    // The key must start the line, and its colon keeps "Pss:" from matching a longer name such as
    // "Pss_Anon:". strtol skips the padding and stops at the unit: "VmHWM:   5120 kB" gives 5120.
    if (line.rfind(key, 0) == 0)
      return std::strtol(line.c_str() + key.size(), nullptr, 10);
  }
  return std::nullopt;
}

struct ProcStat {
  pid_t parent = 0;
  std::string command;
};

std::optional<ProcStat> read_stat(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(file, stat);
  // The command name may itself hold spaces and parentheses, so it runs from the first "(" to the
  // last ")". "42 (a) b) S 7" gives the command "a) b", then state S and parent 7.
  const auto open = stat.find('(');
  const auto close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
    return std::nullopt;
  std::istringstream rest(stat.substr(close + 2));
  char state = 0;
  long parent = 0;
  rest >> state >> parent;
  // A zombie has ended and only waits to be reaped, so it is treated as gone.
  if (state == 'Z')
    return std::nullopt;
  return ProcStat{static_cast<pid_t>(parent), stat.substr(open + 1, close - open - 1)};
}

std::map<pid_t, ProcStat> all_processes() {
  std::map<pid_t, ProcStat> processes;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr)
    return processes;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Only names that are numbers throughout are processes; "self" or "meminfo" leave end on a
    // letter.
    if (*end != '\0' || pid <= 0)
      continue;
    if (auto stat = read_stat(static_cast<pid_t>(pid)))
      processes.emplace(static_cast<pid_t>(pid), std::move(*stat));
  }
  ::closedir(proc);
  return processes;
}

void collect(const std::map<pid_t, ProcStat>& processes, pid_t root, const std::string& skipped,
             std::vector<TreeProcess>& tree) {
  for (const auto& [pid, stat] : processes) {
    // Leaving a process out here also stops the descent, which is what drops its descendants. The
    // root is added by the caller and never compared with `skipped`.
    if (stat.parent != root || stat.command == skipped)
      continue;
    tree.push_back({pid, stat.command});
    collect(processes, pid, skipped, tree);
  }
}

}  // namespace

std::optional<long> peak_rss_kib(pid_t pid) {
  return kib_field("/proc/" + std::to_string(pid) + "/status", "VmHWM:");
}

std::optional<long> pss_kib(pid_t pid) {
  return kib_field("/proc/" + std::to_string(pid) + "/smaps_rollup", "Pss:");
}

std::vector<TreeProcess> children_of(pid_t pid) {
  std::vector<TreeProcess> children;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = ::opendir(tasks.c_str());
  if (folder == nullptr)
    return children;
  // The kernel lists a child under the thread that created it, so the files of all threads are
  // read.
  while (dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] == '.')
      continue;
    std::ifstream file(tasks + "/" + entry->d_name + "/children");
    long child = 0;
    while (file >> child) {
      if (auto stat = read_stat(static_cast<pid_t>(child)))
        children.push_back({static_cast<pid_t>(child), stat->command});
    }
  }
  ::closedir(folder);
  return children;
}

std::vector<TreeProcess> process_tree_without(pid_t pid, const std::string& skipped) {
  const auto processes = all_processes();
  std::vector<TreeProcess> tree;
  auto self = processes.find(pid);
  if (self == processes.end())
    return tree;
  tree.push_back({pid, self->second.command});
  collect(processes, pid, skipped, tree);
  return tree;
}

std::vector<TreeProcess> process_tree(pid_t pid) {
  return process_tree_without(pid, "");
}

long total_pss_kib(const std::vector<TreeProcess>& processes) {
  // Pss splits each shared page among the processes mapping it, so the sum does not count shared
  // memory once per process.
  long total = 0;
  for (const auto& process : processes)
    total += pss_kib(process.pid).value_or(0);
  return total;
}

}  // namespace vantorelle::bench
