// The supervisor against a scripted system: launches, the line protocol, the restart policy,
// stopping and the stderr forwarder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_backend.h"
#include "fake_service_io.h"
#include "framework/builder.h"
#include "lib/core.h"
#include "lib/page_url.h"
#include "lib/supervisor.h"
#include "test_context.h"
#include "updater/updates.h"

namespace vantorelle::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string fallback_script =
    std::string(VANTORELLE_BUILD_SOURCE_DIR) + "/../dist/bin/vantorelle.cjs";
// Spelled as FakeServiceIo::launch logs it: the program, then each argument after a space.
const std::string fallback_launch =
    "launch node --no-warnings " + fallback_script + " app --port 0 --exit-with-parent";

// The flag marks the bytes as valid UTF-8; tests of bad bytes build a ServiceLine with false
// themselves.
shell::ServiceLine line(std::string text) {
  return {std::move(text), true};
}

// An application on the fake backend with the supervisor's states, and the scripted system.
class Harness {
 public:
  Harness() {
    auto owned = std::make_unique<FakeBackend>();
    // Ownership moves into the builder on the next line, so this plain pointer is how the tests
    // reach the backend's log later.
    backend = owned.get();
    builder.emplace(std::move(owned), process);
    builder->emplace<updater::Updates>();
    builder->emplace<shell::Core>();
    builder->emplace<shell::PageUrl>();
    builder->manage(shell::ServiceSystem{io});
    auto app = builder->build(test_context());
    EXPECT_TRUE(app);
    built.emplace(std::move(*app));
    handle.emplace(built->handle());
    // The checker thread is not part of these tests.
    handle->state<updater::Updates>().check_receiver.lock()->reset();
  }

  // Runs the supervisor on the loop's thread until it returns, then ends the application.
  void supervise() {
    backend->schedule([this] { shell::supervise_service(*handle); });
    // A simulated process end arrives as an exception. It is swallowed here so that the test can
    // go on to inspect the logs and states.
    try {
      built->run({});
    } catch (const support::SimulatedProcessEnd&) {
    }
  }

  std::vector<std::string> evals() const {
    std::vector<std::string> scripts;
    for (const auto& entry : backend->log) {
      // The prefix is 11 characters long, which is where substr starts.
      if (entry.rfind("eval main: ", 0) == 0)
        scripts.push_back(entry.substr(11));
    }
    return scripts;
  }
  std::optional<std::string> page_url() {
    auto page = shell::page_url_snapshot(handle->state<shell::PageUrl>());
    if (!page)
      return std::nullopt;
    return page->href();
  }
  long launches() const {
    return std::count_if(io->log.begin(), io->log.end(),
                         [](const std::string& e) { return e.rfind("launch ", 0) == 0; });
  }

  FakeBackend* backend = nullptr;
  std::shared_ptr<FakeProcessControl> process = std::make_shared<FakeProcessControl>();
  std::shared_ptr<FakeServiceIo> io = std::make_shared<FakeServiceIo>();
  // Members are destroyed from the bottom up: the handle goes before the application, and both
  // before the scripted system and the process control declared above.
  std::optional<framework::Builder> builder;
  std::optional<framework::App> built;
  std::optional<framework::ApplicationHandle> handle;
};

TEST(Supervisor, FourFailedLaunchesThenTheGiveUpScriptAndNoFifth) {
  Harness h;
  for (int i = 0; i < 5; ++i)
    h.io->runs.push_back(failing("program not found"));
  h.supervise();
  const std::string failure =
      "vantorelle: could not start node " + fallback_script + ": program not found";
  // A failed launch lasts 0 ns here and so counts as a short run. Counts 1, 2 and 3 each lead to a
  // pause and another try; the fourth ends it with no pause after it. ElementsAre matches the
  // whole log, so the fifth planned run must stay unused.
  EXPECT_THAT(h.io->log, ElementsAre(fallback_launch, failure, "sleep 500", fallback_launch,
                                     failure, "sleep 500", fallback_launch, failure, "sleep 500",
                                     fallback_launch, failure));
  EXPECT_THAT(h.evals(), ElementsAre(shell::give_up_script));
}

TEST(Supervisor, TheRunCountFollowsRunDurations) {
  struct Case {
    std::vector<std::chrono::nanoseconds> durations;
    int launches_before_give_up;  // 0: it never gives up in these runs
  };
  const auto long_run = 60s + 1ns;
  // Counts after each run: 1, 2, 3, 4 in the first two rows, 1, 1, 2, 3, 4 in the third, and 1, 2,
  // 1, 2 and so on in the last. Reaching 4 is what gives up.
  const Case cases[] = {
      {{60s, 60s, 60s, 60s}, 4},        // exactly 60 s is short
      {{long_run, 1s, 1s, 1s}, 4},      // the long one counts as the first
      {{1s, long_run, 1s, 1s, 1s}, 5},  // a long run sets the count back to 1
      {{long_run, 1s, long_run, 1s, long_run, 1s, long_run, 1s}, 0},  // alternating: never
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.durations.size());
    Harness h;
    for (auto duration : c.durations)
      h.io->runs.push_back(lasting(duration));
    if (c.launches_before_give_up == 0) {
      // One launch more, during which the shell stops the service: the supervisor ends silently.
      PlannedRun last;
      // on_launch fires inside launch, before the supervisor has been handed the new process. The
      // stop request therefore cannot end that process itself, and the supervisor has to do it
      // once launch returns.
      last.on_launch = [&h] { shell::stop_service(*h.handle); };
      h.io->runs.push_back(std::move(last));
    }
    h.supervise();
    if (c.launches_before_give_up == 0) {
      EXPECT_EQ(h.launches(), static_cast<long>(c.durations.size()) + 1);
      EXPECT_TRUE(h.evals().empty());
      // The service launched while stopping was terminated at once.
      EXPECT_EQ(h.io->log.back(), "terminate");
    } else {
      EXPECT_EQ(h.launches(), c.launches_before_give_up);
      EXPECT_THAT(h.evals(), ElementsAre(shell::give_up_script));
    }
  }
}

TEST(Supervisor, ActsOnServiceLinesByTheirContent) {
  struct Case {
    std::string line;
    std::optional<std::string> page;  // the page address afterwards
  };
  // Surrounding white space is ignored, the no-break space (C2 A0) included, and the address is
  // stored in normalised form: lower-case scheme, closing slash. An `update` that is a string
  // decides the line and its url is not used, while a numeric one is passed over. Trailing text,
  // an array or a url that is no string changes nothing.
  const Case cases[] = {
      {R"({"url":"http://127.0.0.1:4711/"})", "http://127.0.0.1:4711/"},
      {"  \t{\"url\":\"http://127.0.0.1:4711/\"}\xC2\xA0 ", "http://127.0.0.1:4711/"},
      {R"({"url":"HTTP://127.0.0.1:4711"})", "http://127.0.0.1:4711/"},
      {R"({"update":7,"url":"http://127.0.0.1:4711/"})", "http://127.0.0.1:4711/"},
      {R"({"update":"check","url":"http://127.0.0.1:4711/"})", std::nullopt},
      {R"({"url":"http://127.0.0.1:4711/"} trailing)", std::nullopt},
      {R"([{"url":"http://127.0.0.1:4711/"}])", std::nullopt},
      {R"({"url":5})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Harness h;
    h.io->runs.push_back(lasting(61s, {line(c.line)}));
    // Ends the supervisor without a give-up. Without this run, further launches would fail with
    // "no run planned", the count would climb from 1 to 4, and the give-up script would spoil the
    // check for no scripts.
    PlannedRun last;
    last.on_launch = [&h] { shell::stop_service(*h.handle); };
    h.io->runs.push_back(std::move(last));
    h.supervise();
    EXPECT_EQ(h.page_url(), c.page);
    if (c.page) {
      EXPECT_THAT(h.evals(), Contains(HasSubstr("location.replace(\"" + *c.page + "\")")));
    } else {
      EXPECT_TRUE(h.evals().empty());
    }
  }
}

TEST(Supervisor, AnAddressThatDoesNotParseOrIsNoWebAddressEmptiesThePageAddress) {
  for (const std::string bad :
       {"not a url", "javascript:alert(1)", "data:text/html,x", "file:///etc/passwd"}) {
    SCOPED_TRACE(bad);
    Harness h;
    // The good address comes first, so an empty page address afterwards proves that the bad one
    // cleared it, not that none was ever set.
    h.io->runs.push_back(lasting(
        61s, {line(R"({"url":"http://127.0.0.1:4711/"})"), line("{\"url\":\"" + bad + "\"}")}));
    PlannedRun last;
    last.on_launch = [&h] { shell::stop_service(*h.handle); };
    h.io->runs.push_back(std::move(last));
    h.supervise();
    EXPECT_EQ(h.page_url(), std::nullopt);
    EXPECT_EQ(h.evals().size(), 1u);  // only the first, good address moved the window
  }
}

TEST(Supervisor, ALineThatIsNotUtf8EndsTheRunLikeTheEndOfTheOutput) {
  Harness h;
  // The third line would set the page address if reading went on past the bad one, so the empty
  // address below shows that it did not.
  h.io->runs.push_back(lasting(1s, {line("{}"), shell::ServiceLine{"\xFF", false},
                                    line(R"({"url":"http://127.0.0.1:4711/"})")}));
  PlannedRun last;
  last.on_launch = [&h] { shell::stop_service(*h.handle); };
  h.io->runs.push_back(std::move(last));
  h.supervise();
  EXPECT_EQ(h.page_url(), std::nullopt);
  // The exit text is what the fake process's wait() returns.
  EXPECT_THAT(h.io->log,
              Contains("vantorelle: the local service stopped unexpectedly (exit code 1)"));
  EXPECT_EQ(h.launches(), 2);
}

TEST(Supervisor, TheRuntimeAndScriptAreResolvedFromTheInstallation) {
  struct Case {
    std::set<std::string> existing;
    std::string launch;
  };
  // Has to be the folder the supervisor searches in this setup; otherwise the `existing` paths
  // would match nothing and the first two rows would get the fallback launch.
  const std::string dir = "/opt/vantorelle";
  const std::string args = " app --port 0 --exit-with-parent";
  // The script decides. With it present, the runtime beside it is used if it exists, and plain
  // `node` if not. A runtime without the script is ignored, and the whole fallback command
  // applies.
  const Case cases[] = {
      {{dir + "/bin/vantorelle.cjs", dir + "/runtime/node"},
       "launch " + dir + "/runtime/node --no-warnings " + dir + "/bin/vantorelle.cjs" + args},
      {{dir + "/bin/vantorelle.cjs"},
       "launch node --no-warnings " + dir + "/bin/vantorelle.cjs" + args},
      {{dir + "/runtime/node"}, fallback_launch},
      {{}, fallback_launch},
  };
  for (const Case& c : cases) {
    Harness h;
    h.io->existing = c.existing;
    PlannedRun only;
    only.on_launch = [&h] { shell::stop_service(*h.handle); };
    h.io->runs.push_back(std::move(only));
    h.supervise();
    EXPECT_EQ(h.io->log.front(), c.launch);
  }
}

TEST(Supervisor, StoppingWhileTheServiceRunsEndsTheSupervisorSilently) {
  Harness h;
  PlannedRun run;
  run.output = {line(R"({"url":"http://127.0.0.1:4711/"})")};
  // Runs when the output has been read to its end, so the address line has already been handled
  // and the process is in the supervisor's hands.
  run.while_running = [&h] { shell::stop_service(*h.handle); };
  h.io->runs.push_back(std::move(run));
  h.supervise();
  // The exact log also rules out a message about an unexpected stop and a pause before a restart.
  EXPECT_THAT(h.io->log, ElementsAre(fallback_launch, "terminate"));
  EXPECT_EQ(h.launches(), 1);
}

TEST(Supervisor, StoppingDuringThePauseLaunchesNothingMore) {
  Harness h;
  h.io->runs.push_back(lasting(1s));
  // Planned in order to stay unused: a supervisor that did not look for the stop request after its
  // pause would launch it.
  h.io->runs.push_back(lasting(1s));
  h.io->on_sleep = [&h] { shell::stop_service(*h.handle); };
  h.supervise();
  EXPECT_EQ(h.launches(), 1);
  EXPECT_TRUE(h.evals().empty());
}

TEST(Supervisor, TheForwarderCopiesEveryLineReplacingBadBytes) {
  Harness h;
  PlannedRun run;
  // Unlike on standard output, a line with bad bytes does not end the reading here. The byte FF
  // comes out as EF BF BD, the UTF-8 form of the replacement character U+FFFD.
  run.errors = {line("first"), shell::ServiceLine{"bad \xFF byte", false}, line("after it")};
  // The service is being stopped from the start, yet its error lines must still come through. The
  // fake spawn_thread runs the forwarder to its end at once, so they are all in the log when
  // supervise() returns.
  run.on_launch = [&h] { shell::stop_service(*h.handle); };
  h.io->runs.push_back(std::move(run));
  h.supervise();
  EXPECT_THAT(h.io->log, Contains("vantorelle-core: first"));
  EXPECT_THAT(h.io->log, Contains("vantorelle-core: bad \xEF\xBF\xBD byte"));
  EXPECT_THAT(h.io->log, Contains("vantorelle-core: after it"));
}

TEST(Supervisor, TheServiceInputGoesToTheUpdaterAfterEveryLaunch) {
  Harness h;
  // Sent before any service has been launched, so the updater has to keep the status and write it
  // once it is given an input.
  updater::notify_status(*h.handle, nlohmann::json{{"phase", "checking"}});
  h.io->runs.push_back(lasting(1s));
  PlannedRun last;
  // Stops at the end of the second run's output and not inside its launch, so the second service
  // is a normal running one that should get the status too.
  last.while_running = [&h] { shell::stop_service(*h.handle); };
  h.io->runs.push_back(std::move(last));
  h.supervise();
  // Each new service hears the last status once.
  EXPECT_EQ(std::count(h.io->log.begin(), h.io->log.end(),
                       "input {\"update\":{\"phase\":\"checking\"}}\n"),
            2);
}

}  // namespace
}  // namespace vantorelle::testing
