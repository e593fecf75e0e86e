#pragma once
// Memory of a program and its child processes, read from /proc.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vantorelle::bench {

// The peak resident set of `pid` (VmHWM of /proc/PID/status), in KiB.
std::optional<long> peak_rss_kib(pid_t pid);
// The proportional set size of `pid` (Pss of /proc/PID/smaps_rollup), in KiB.
std::optional<long> pss_kib(pid_t pid);

struct TreeProcess {
  pid_t pid = 0;
  std::string command;  // the kernel's command name
};

// The children of `pid` (of any of its threads), from /proc/PID/task/*/children.
std::vector<TreeProcess> children_of(pid_t pid);
// `pid` and all its descendants, `pid` first.
std::vector<TreeProcess> process_tree(pid_t pid);
// The processes of `pid`'s tree, leaving out each process named `skipped` and its descendants.
std::vector<TreeProcess> process_tree_without(pid_t pid, const std::string& skipped);
// The summed Pss of `processes`, in KiB; a process that has gone counts nothing.
long total_pss_kib(const std::vector<TreeProcess>& processes);

}  // namespace vantorelle::bench
