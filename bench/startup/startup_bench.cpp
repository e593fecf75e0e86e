// Start-up of the shell against a bare WebKitGTK program (bench/bare): from the start of the
// process to its window showing the loading page's background colour, and the memory both use then.
// Runs under an X session of its own; see README.md.
//
//   startup_bench [runs] [--settle-ms N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_install.h"
#include "painted_window.h"
#include "process_memory.h"
#include "program_run.h"
#include "run_folders.h"
#include "statistics.h"
#include "x_session.h"

namespace vantorelle::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr unsigned long loading_page_background = 0xf5f7fb;
constexpr auto paint_limit = 30s;

struct Program {
  std::string name;
  std::vector<std::string> argv;
  std::map<std::string, std::string> environment;  // on top of the run's own
};

struct Sample {
  double engine_ms = 0;    // the web engine's first web process is started
  double mapped_ms = 0;    // the window is viewable
  double painted_ms = 0;   // it shows the page's background
  double peak_rss_mb = 0;  // main process, VmHWM
  double pss_mb = 0;       // main process and web engine processes
  double service_pss_mb = 0;
  std::string members;  // the processes counted in `pss_mb`
};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool started_web_process(pid_t pid) {
  for (const auto& child : children_of(pid)) {
    if (child.command == "WebKitWebProces")  // the kernel keeps 15 characters
      return true;
  }
  return false;
}

double kib_to_mb(long kib) {
  return static_cast<double>(kib) * 1024.0 / 1e6;
}

class Bench {
 public:
  Bench(int settle_ms) : settle_ms_(settle_ms) {}

  Sample measure(const Program& program) {
    auto environment = folders_.next_run(x_);
    for (const auto& [name, value] : program.environment)
      environment[name] = value;
    watch_.reset();
    const auto start = Clock::now();
    testing::ProgramRun run({program.argv, environment, {}, {}});
    Sample sample;
    bool mapped = false;
    bool engine = false;
    while (true) {
      if (!engine && started_web_process(run.pid())) {
        sample.engine_ms = ms_since(start);
        engine = true;
      }
      const WindowState state = watch_.look(run.pid());
      if (state != WindowState::Absent && !mapped) {
        sample.mapped_ms = ms_since(start);
        mapped = true;
      }
      if (state == WindowState::Painted) {
        sample.painted_ms = ms_since(start);
        break;
      }
      if (!run.running())
        throw std::runtime_error(program.name + " ended early: " + run.standard_error());
      if (Clock::now() - start > paint_limit)
        throw std::runtime_error(program.name + " did not paint the loading page");
      std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms_));
    sample.peak_rss_mb = kib_to_mb(peak_rss_kib(run.pid()).value_or(0));
    const auto counted = process_tree_without(run.pid(), "node");
    sample.pss_mb = kib_to_mb(total_pss_kib(counted));
    sample.service_pss_mb =
        kib_to_mb(total_pss_kib(process_tree(run.pid())) - total_pss_kib(counted));
    for (const auto& process : counted)
      sample.members += (sample.members.empty() ? "" : ", ") + process.command;
    run.kill();
    const auto left = testing::wait_for_no_children(x_.processes(), 10s);
    if (!left.empty())
      throw std::runtime_error(program.name + " left processes behind: " + left.front());
    return sample;
  }

  const testing::XSession& session() const { return x_; }

 private:
  int settle_ms_;
  testing::XSession x_;
  RunFolders folders_;
  PaintedWindow watch_{x_.display(), loading_page_background};
};

struct Samples {
  std::vector<double> engine, mapped, painted, rss, pss, service;
  void add(const Sample& s) {
    engine.push_back(s.engine_ms);
    mapped.push_back(s.mapped_ms);
    painted.push_back(s.painted_ms);
    rss.push_back(s.peak_rss_mb);
    pss.push_back(s.pss_mb);
    service.push_back(s.service_pss_mb);
  }
};

std::string cell(const std::vector<double>& values, int decimals) {
  const Summary s = summarize(values);
  return fixed(s.median, decimals) + " (" + fixed(s.min, decimals) + ".." + fixed(s.max, decimals) +
         ")";
}

void row(const char* label, const std::vector<double>& shell, const std::vector<double>& bare,
         int decimals, const std::string& comparison) {
  std::printf("%-34s %-24s %-24s %s\n", label, cell(shell, decimals).c_str(),
              cell(bare, decimals).c_str(), comparison.c_str());
}

int run(int runs, int settle_ms) {
  testing::become_subreaper();
  const BenchInstall install(std::string(testing::build_dir()) + "/vantorelle");
  const Program shell{"vantorelle", {install.program().string()}, {{"FIXTURE_MODE", "silent"}}};
  const Program bare{"bare_webkit", {VANTORELLE_BARE_WEBKIT}, {}};
  Bench bench(settle_ms);

  // One start of each first, not counted: the engine's files on disk and the page cache are then as
  // every later start finds them.
  const Sample shell_first = bench.measure(shell);
  const Sample bare_first = bench.measure(bare);
  std::printf("counted processes: vantorelle: %s; bare_webkit: %s\n", shell_first.members.c_str(),
              bare_first.members.c_str());

  Samples shell_samples, bare_samples;
  for (int i = 0; i < runs; ++i) {
    // Alternating which goes first cancels slow drifts of the machine.
    const bool shell_first_now = i % 2 == 0;
    const Sample a = bench.measure(shell_first_now ? shell : bare);
    const Sample b = bench.measure(shell_first_now ? bare : shell);
    const Sample& s = shell_first_now ? a : b;
    const Sample& r = shell_first_now ? b : a;
    shell_samples.add(s);
    bare_samples.add(r);
    std::fprintf(stderr, "run %2d: painted %.1f / %.1f ms, peak RSS %.1f / %.1f MB\n", i + 1,
                 s.painted_ms, r.painted_ms, s.peak_rss_mb, r.peak_rss_mb);
  }

  const double painted_ratio =
      summarize(shell_samples.painted).median / summarize(bare_samples.painted).median;
  const double rss_difference =
      summarize(shell_samples.rss).median - summarize(bare_samples.rss).median;
  const double pss_difference =
      summarize(shell_samples.pss).median - summarize(bare_samples.pss).median;
  std::printf("\n%d runs each, medians (min..max); MB = 10^6 bytes\n", runs);
  std::printf("%-34s %-24s %-24s %s\n", "", "vantorelle", "bare_webkit", "vantorelle vs bare");
  row("web process started (ms)", shell_samples.engine, bare_samples.engine, 1,
      fixed(summarize(shell_samples.engine).median / summarize(bare_samples.engine).median, 3) +
          "x");
  row("window viewable (ms)", shell_samples.mapped, bare_samples.mapped, 1,
      fixed(summarize(shell_samples.mapped).median / summarize(bare_samples.mapped).median, 3) +
          "x");
  row("loading page painted (ms)", shell_samples.painted, bare_samples.painted, 1,
      fixed(painted_ratio, 3) + "x (goal <= 1.05x)");
  row("main process peak RSS (MB)", shell_samples.rss, bare_samples.rss, 1,
      (rss_difference >= 0 ? "+" : "") + fixed(rss_difference, 1) + " MB (goal <= +10 MB)");
  row("PSS, main + web engine (MB)", shell_samples.pss, bare_samples.pss, 1,
      (pss_difference >= 0 ? "+" : "") + fixed(pss_difference, 1) + " MB");
  std::printf("%-34s %-24s\n", "PSS of the service, node (MB)",
              cell(shell_samples.service, 1).c_str());
  return 0;
}

}  // namespace
}  // namespace vantorelle::bench

int main(int argc, char** argv) {
  int runs = 20;
  int settle_ms = 1000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--settle-ms" && i + 1 < argc) {
      settle_ms = std::atoi(argv[++i]);
    } else if (std::atoi(arg.c_str()) > 0) {
      runs = std::atoi(arg.c_str());
    } else {
      std::fprintf(stderr, "usage: startup_bench [runs] [--settle-ms N]\n");
      return 2;
    }
  }
  try {
    return vantorelle::bench::run(runs, settle_ms);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup_bench: %s\n", error.what());
    return 1;
  }
}
