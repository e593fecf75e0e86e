// The service host's timings under an X session of its own; see README.md.
//   page switch: from the service's {"url"} line to its page loaded in the shell's window, against
//     the bare WebKitGTK program (bench/bare) moving from the same loading page to the same page;
//   restart pause: how far the supervisor's pause between two runs of a service that ends at once
//     is from its 500 ms.
//
//   service_host_bench [runs]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_install.h"
#include "fixture_service.h"
#include "program_run.h"
#include "run_folders.h"
#include "statistics.h"
#include "x_session.h"

namespace vantorelle::bench {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr int wait_limit_ms = 30000;
constexpr const char* announce_delay_ms = "1500";  // the loading page has long been shown by then
constexpr double supervisor_pause_ms = 500;
constexpr std::size_t runs_before_give_up = 4;

std::string build_path(const std::string& name) {
  return testing::build_dir() + "/" + name;
}

double ms_between(std::int64_t from_ns, std::int64_t to_ns) {
  return static_cast<double>(to_ns - from_ns) / 1e6;
}

struct PageSample {
  double to_request_ms = 0;  // until the page's request reached the service
  double to_load_ms = 0;     // until the page's load event reported to the service
};

// The page's GET of "/" and its report of the load event, after `start_ns`.
PageSample page_sample(const std::filesystem::path& log, std::int64_t start_ns) {
  auto loaded = wait_for_event(
      log,
      [](const json& e) {
        return e.value("event", "") == "request" && e.value("path", "") == "/loaded";
      },
      wait_limit_ms);
  if (!loaded)
    throw std::runtime_error("the service's page never reported its load");
  auto request = wait_for_event(
      log,
      [start_ns](const json& e) {
        return e.value("event", "") == "request" && e.value("method", "") == "GET" &&
               e.value("path", "") == "/" && e.value("t", std::int64_t{0}) >= start_ns;
      },
      0);
  if (!request)
    throw std::runtime_error("the service saw no request for its page");
  return {ms_between(start_ns, (*request)["t"].get<std::int64_t>()),
          ms_between(start_ns, (*loaded)["t"].get<std::int64_t>())};
}

class Bench {
 public:
  Bench() : node_(find_in_path("node")) {}

  // The shell with the fixture service announcing its page a while after start-up.
  PageSample shell_page_switch() {
    page_install_.clear_log();
    auto environment = folders_.next_run(x_);
    environment["FIXTURE_LOG"] = page_install_.log_file().string();
    environment["FIXTURE_CLOCK"] = "1";
    environment["FIXTURE_REPORT_LOAD"] = "1";
    environment["FIXTURE_ANNOUNCE_DELAY_MS"] = announce_delay_ms;
    PageSample sample;
    {
      testing::ProgramRun shell({{page_install_.program().string()}, environment, {}, {}});
      auto announced = wait_for_event(
          page_install_.log_file(), [](const json& e) { return e.value("event", "") == "url"; },
          wait_limit_ms);
      if (!announced)
        throw std::runtime_error("the shell's service never announced its page: " +
                                 shell.standard_error());
      sample = page_sample(page_install_.log_file(), (*announced)["t"].get<std::int64_t>());
    }
    settle();
    return sample;
  }

  // The bare program, told the fixture service's page address, moving there from the loading page:
  // through the engine's load call, or `by_script` through the shell's page script.
  PageSample bare_page_switch(bool by_script) {
    page_install_.clear_log();
    auto environment = folders_.next_run(x_);
    PageSample sample;
    {
      FixtureService service(node_, {{"FIXTURE_LOG", page_install_.log_file().string()},
                                     {"FIXTURE_CLOCK", "1"},
                                     {"FIXTURE_REPORT_LOAD", "1"}});
      auto announced = wait_for_event(
          page_install_.log_file(), [](const json& e) { return e.value("event", "") == "url"; },
          wait_limit_ms);
      if (!announced)
        throw std::runtime_error("the fixture service never announced its page");
      const std::string url = (*announced)["url"];
      std::vector<std::string> argv{VANTORELLE_BARE_WEBKIT, "--navigate", url, "--after-ms",
                                    announce_delay_ms};
      if (by_script)
        argv.push_back("--by-script");
      testing::ProgramRun bare({argv, environment, {}, {}});
      auto loaded = wait_for_event(
          page_install_.log_file(), [](const json& e) { return e.value("path", "") == "/loaded"; },
          wait_limit_ms);
      if (!loaded)
        throw std::runtime_error("the bare program never loaded the page: " +
                                 bare.standard_error());
      const json navigated = json::parse(bare.standard_output(), nullptr, false);
      if (!navigated.is_object() || !navigated.contains("navigate"))
        throw std::runtime_error("the bare program did not say when it navigated");
      sample = page_sample(page_install_.log_file(), navigated["navigate"].get<std::int64_t>());
    }
    settle();
    return sample;
  }

  struct PauseRun {
    std::vector<double> errors_ms;  // each pause minus 500 ms
    std::vector<double> boots_ms;   // the runtime's launch to the service's first event
  };

  // The shell with a service that ends at once: four runs, then it gives up.
  PauseRun restart_pauses() {
    pause_install_.clear_log();
    auto environment = folders_.next_run(x_);
    environment["FIXTURE_LOG"] = pause_install_.log_file().string();
    environment["FIXTURE_CLOCK"] = "1";
    environment["FIXTURE_MODE"] = "exit";
    environment["BENCH_NODE"] = node_;
    {
      testing::ProgramRun shell({{pause_install_.program().string()}, environment, {}, {}});
      if (!wait_for_events(pause_install_.log_file(), "ended", runs_before_give_up,
                           wait_limit_ms)) {
        throw std::runtime_error("the shell did not launch its service four times: " +
                                 shell.standard_error());
      }
    }
    settle();
    const auto log = pause_install_.log_file();
    const auto launches = events_named(log, "launch");
    const auto ends = events_named(log, "ended");
    const auto starts = events_named(log, "start");
    PauseRun run;
    for (std::size_t i = 0; i + 1 < runs_before_give_up; ++i) {
      // The gap from one launch to the next, less the run itself (launch to its process gone).
      const double gap = ms_between(launches[i]["t"], launches[i + 1]["t"]);
      const double run_time = ms_between(launches[i]["t"], ends[i]["t"]);
      run.errors_ms.push_back(gap - run_time - supervisor_pause_ms);
    }
    for (std::size_t i = 0; i < starts.size() && i < launches.size(); ++i)
      run.boots_ms.push_back(ms_between(launches[i]["t"], starts[i]["t"]));
    return run;
  }

 private:
  // Every process of the run has gone before the next starts.
  void settle() {
    const auto left = testing::wait_for_no_children(x_.processes(), 10s);
    if (!left.empty())
      throw std::runtime_error("a run left processes behind: " + left.front());
  }

  std::string node_;
  testing::XSession x_;
  RunFolders folders_;
  BenchInstall page_install_{build_path("vantorelle")};
  BenchInstall pause_install_{build_path("vantorelle"), std::string(VANTORELLE_LAUNCH_CLOCK)};
};

std::string cell(const std::vector<double>& values, int decimals) {
  const Summary s = summarize(values);
  return fixed(s.median, decimals) + " (" + fixed(s.min, decimals) + ".." + fixed(s.max, decimals) +
         ")";
}

int run(int runs) {
  testing::become_subreaper();
  Bench bench;
  // One of each first, not counted: the engine's files on disk and the page cache are then as every
  // later run finds them.
  (void)bench.shell_page_switch();
  (void)bench.bare_page_switch(false);
  (void)bench.bare_page_switch(true);

  std::vector<double> shell_request, shell_load, bare_request, bare_load, script_request,
      script_load;
  for (int i = 0; i < runs; ++i) {
    // Rotating which goes first cancels slow drifts of the machine.
    PageSample shell, bare, script;
    for (int turn = 0; turn < 3; ++turn) {
      switch ((i + turn) % 3) {
        case 0:
          shell = bench.shell_page_switch();
          break;
        case 1:
          bare = bench.bare_page_switch(false);
          break;
        default:
          script = bench.bare_page_switch(true);
          break;
      }
    }
    shell_request.push_back(shell.to_request_ms);
    shell_load.push_back(shell.to_load_ms);
    bare_request.push_back(bare.to_request_ms);
    bare_load.push_back(bare.to_load_ms);
    script_request.push_back(script.to_request_ms);
    script_load.push_back(script.to_load_ms);
    std::fprintf(stderr, "page switch %2d: %.1f / %.1f / %.1f ms\n", i + 1, shell.to_load_ms,
                 bare.to_load_ms, script.to_load_ms);
  }

  std::vector<double> pause_errors, boots;
  for (int i = 0; i < runs; ++i) {
    const auto pauses = bench.restart_pauses();
    pause_errors.insert(pause_errors.end(), pauses.errors_ms.begin(), pauses.errors_ms.end());
    boots.insert(boots.end(), pauses.boots_ms.begin(), pauses.boots_ms.end());
    std::fprintf(stderr, "restart pauses %2d: %+.2f %+.2f %+.2f ms\n", i + 1, pauses.errors_ms[0],
                 pauses.errors_ms[1], pauses.errors_ms[2]);
  }

  const auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) {
    return fixed(summarize(a).median / summarize(b).median, 3) + "x";
  };
  std::printf(
      "\npage switch, %d runs each, medians (min..max) in ms: from the url line (bare:\n"
      "from its navigation call) to the page's request, and to its load event\n",
      runs);
  std::printf("%-11s %-21s %-21s %-21s %-26s %s\n", "", "vantorelle", "bare, load call",
              "bare, page script", "vantorelle / load call", "vantorelle / page script");
  std::printf("%-11s %-21s %-21s %-21s %-26s %s\n", "to request", cell(shell_request, 2).c_str(),
              cell(bare_request, 2).c_str(), cell(script_request, 2).c_str(),
              ratio(shell_request, bare_request).c_str(),
              ratio(shell_request, script_request).c_str());
  std::printf("%-11s %-21s %-21s %-21s %-26s %s\n", "to loaded", cell(shell_load, 2).c_str(),
              cell(bare_load, 2).c_str(), cell(script_load, 2).c_str(),
              (ratio(shell_load, bare_load) + " (goal <= 1.10x)").c_str(),
              ratio(shell_load, script_load).c_str());
  std::printf("\nrestart pause, %d runs x %zu pauses, in ms\n", runs, runs_before_give_up - 1);
  std::printf("%-44s %s\n", "error (gap - run - 500 ms), median (min..max)",
              cell(pause_errors, 2).c_str());
  const Summary error = summarize(pause_errors);
  std::printf("%-44s %s\n", "median error against the goal",
              (fixed(error.median, 2) + " ms (goal <= 5 ms)").c_str());
  std::printf("%-44s %s\n", "service boot (launch to its first event)", cell(boots, 1).c_str());
  return 0;
}

}  // namespace
}  // namespace vantorelle::bench

int main(int argc, char** argv) {
  int runs = 20;
  if (argc > 2 || (argc == 2 && std::atoi(argv[1]) <= 0)) {
    std::fprintf(stderr, "usage: service_host_bench [runs]\n");
    return 2;
  }
  if (argc == 2)
    runs = std::atoi(argv[1]);
  try {
    return vantorelle::bench::run(runs);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "service_host_bench: %s\n", error.what());
    return 1;
  }
}
