// The application's life as the framework runs it: build, ready, hooks, exit and restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "fake_backend.h"
#include "framework/builder.h"
#include "test_context.h"

namespace vantorelle::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Turns an event into the word used in log entries; a value outside the three cases gives "?".
const char* name(framework::RunEvent event) {
  switch (event) {
    case framework::RunEvent::Ready:
      return "Ready";
    case framework::RunEvent::ExitRequested:
      return "ExitRequested";
    case framework::RunEvent::Exit:
      return "Exit";
  }
  return "?";
}

class BuilderTest : public ::testing::Test {
 protected:
  // The builder takes ownership of the backend, so the fixture keeps a raw pointer to script it
  // and read its log. The process control is shared instead, which lets a test look at what was
  // spawned after the run.
  BuilderTest() {
    auto owned = std::make_unique<FakeBackend>();
    backend = owned.get();
    process = std::make_shared<FakeProcessControl>();
    builder.emplace(std::move(owned), process);
  }

  // Makes a plugin whose setup, events and clean-up all write to the backend's log. Sharing one
  // log with the backend's own entries is what lets a test compare the order of both. The id is
  // captured by value because the callbacks outlive this call.
  framework::Plugin logging_plugin(const std::string& id) {
    framework::Plugin plugin;
    plugin.name = id;
    plugin.setup = [this, id](const framework::ApplicationHandle&) -> support::Result<void> {
      backend->log.push_back("setup " + id);
      return {};
    };
    plugin.on_event = [this, id](const framework::ApplicationHandle&, framework::RunEvent e) {
      backend->log.push_back(id + " sees " + name(e));
    };
    plugin.on_cleanup = [this, id] { backend->log.push_back("cleanup " + id); };
    return plugin;
  }

  // Runs the application to its end and gives the exit code it ended with.
  int run_to_end(framework::App& app) {
    // FakeProcessControl::exit throws SimulatedProcessEnd instead of ending the process, so the
    // exit code travels out of run as an exception.
    try {
      app.run([this](const framework::ApplicationHandle&, framework::RunEvent e) {
        backend->log.push_back(std::string("callback ") + name(e));
      });
    } catch (const support::SimulatedProcessEnd& end) {
      return end.code;
    }
    // Reached only if run comes back without an exit, which fails the test; -1 matches none of the
    // codes expected here.
    ADD_FAILURE() << "run returned";
    return -1;
  }

  FakeBackend* backend = nullptr;
  std::shared_ptr<FakeProcessControl> process;
  // Optional because it is filled in the constructor body, after the raw backend pointer has been
  // taken.
  std::optional<framework::Builder> builder;
};

TEST_F(BuilderTest, RunsPluginsWindowSetupHookAndExitInTheirOrder) {
  builder->plugin(logging_plugin("A")).plugin(logging_plugin("B"));
  builder->setup([this](const framework::ApplicationHandle& app) -> support::Result<void> {
    backend->log.push_back(app.get_window("main") ? "setup hook, main exists" : "setup hook alone");
    return {};
  });
  auto app = builder->build(test_context());
  ASSERT_TRUE(app) << app.message();
  // Scheduled steps run after the loop's start callback, so the window closes only once the setup
  // hook and the Ready events are done. Closing this one window is what leads to ExitRequested and
  // then to quit.
  backend->schedule([this] { backend->close("main"); });

  EXPECT_EQ(run_to_end(*app), 0);
  // The whole log is compared, so an extra, missing or moved entry fails. Plugins are set up
  // before the backend is initialized, the window exists before the setup hook runs, and for each
  // event the plugins come before the run callback.
  EXPECT_THAT(backend->log,
              ElementsAre("setup A", "setup B", "initialize", "loop starts",
                          "create main app://app.invalid/index.html", "setup hook, main exists",
                          "A sees Ready", "B sees Ready", "callback Ready", "closed main",
                          "A sees ExitRequested", "B sees ExitRequested", "callback ExitRequested",
                          "quit", "loop ends", "A sees Exit", "B sees Exit", "callback Exit",
                          "cleanup A", "cleanup B", "hide all"));
  EXPECT_TRUE(process->spawned.empty());
}

TEST_F(BuilderTest, ARestartEndsTheLoopThenStartsTheSameProgramWithTheSameArguments) {
  builder->plugin(logging_plugin("A"));
  auto app = builder->build(test_context());
  ASSERT_TRUE(app);
  framework::ApplicationHandle handle = app->handle();
  // From another thread, as an install thread asks for it.
  backend->schedule([handle] { std::thread([handle] { handle.request_restart(); }).join(); });
  // The window is never closed here, so this stays true and an idle loop waits for a wake-up
  // instead of ending by itself.
  backend->wait_while([this] { return !backend->windows.empty(); });

  EXPECT_EQ(run_to_end(*app), 0);
  ASSERT_EQ(process->spawned.size(), 1u);
  EXPECT_EQ(process->spawned[0].first, "/opt/vantorelle/vantorelle");
  // Both arguments come from FakeProcessControl; "two words" must arrive as one argument, not
  // split at the blank.
  EXPECT_THAT(process->spawned[0].second, ElementsAre("--from-test", "two words"));
  // The clean-up (which releases the single-instance lock) comes before the new copy starts.
  auto exit = std::find(backend->log.begin(), backend->log.end(), "callback Exit");
  auto cleanup = std::find(backend->log.begin(), backend->log.end(), "cleanup A");
  EXPECT_LT(exit, cleanup);
  // Asking for a restart must not deliver Exit a second time.
  EXPECT_EQ(std::count(backend->log.begin(), backend->log.end(), "callback Exit"), 1);
}

TEST_F(BuilderTest, ABuildFailureIsReportedAsAValue) {
  // Any non-empty text makes the fake's initialize fail, and build must hand that text back
  // unchanged rather than end the process.
  backend->fail_initialize = "cannot open display";
  auto app = builder->build(test_context());
  ASSERT_FALSE(app);
  EXPECT_EQ(app.message(), "cannot open display");
}

TEST_F(BuilderTest, APluginThatFailsItsSetupFailsTheBuildAndStopsLaterPlugins) {
  framework::Plugin failing;
  failing.name = "broken";
  failing.setup = [](const framework::ApplicationHandle&) -> support::Result<void> {
    return support::Error{"no settings"};
  };
  builder->plugin(std::move(failing)).plugin(logging_plugin("after"));
  auto app = builder->build(test_context());
  ASSERT_FALSE(app);
  EXPECT_EQ(app.message(), "plugin broken failed to initialize: no settings");
  // An empty log shows that the later plugin's setup never ran and that the backend was not
  // initialized either, since both would have left an entry.
  EXPECT_TRUE(backend->log.empty());
}

// The build itself succeeds, because the hook runs only once the loop has started. Its error
// therefore shows up as an exit code and not as a failed result.
TEST_F(BuilderTest, ASetupHookErrorEndsTheProgramWith101) {
  builder->setup([](const framework::ApplicationHandle&) -> support::Result<void> {
    return support::Error{"boom"};
  });
  auto app = builder->build(test_context());
  ASSERT_TRUE(app);
  EXPECT_EQ(run_to_end(*app), 101);
}

TEST_F(BuilderTest, AFaultInAPostedTaskEndsTheProgramWith101) {
  auto app = builder->build(test_context());
  ASSERT_TRUE(app);
  framework::ApplicationHandle handle = app->handle();
  bool posted = false;
  // Joining the thread inside the step keeps the captured references valid and makes the write to
  // posted visible to the loop's thread.
  backend->schedule([&] {
    std::thread([&] {
      handle.post([] { support::fatal("broken task"); });
      posted = true;
    }).join();
  });
  // The loop runs its steps before it asks this, so posted is already true by then and the loop
  // waits for the wake-up rather than ending as idle.
  backend->wait_while([&] { return posted; });
  EXPECT_EQ(run_to_end(*app), 101);
}

TEST_F(BuilderTest, ScriptsPostedFromAnotherThreadReachTheWindowInOrderAndMainThreadOnesAtOnce) {
  std::vector<std::string> at_once;
  builder->setup([&](const framework::ApplicationHandle& app) -> support::Result<void> {
    app.get_window("main")->eval("from the hook");
    // Reading the last log entry straight after eval shows that the script reached the backend
    // during the call, without passing through a queue.
    at_once.push_back(backend->log.back());
    return {};
  });
  auto app = builder->build(test_context());
  ASSERT_TRUE(app);
  framework::ApplicationHandle handle = app->handle();
  constexpr int count = 300;
  std::thread poster;
  backend->schedule([&] {
    // The thread is not joined inside the step, so it can post while the loop is handling
    // wake-ups. The join after the run is needed because destroying a joinable std::thread
    // terminates the program.
    poster = std::thread([handle] {
      auto window = handle.get_window("main");
      for (int i = 0; i < count; ++i)
        window->eval("script " + std::to_string(i));
    });
  });
  // Picks out the numbered scripts by prefix, which leaves out "eval main: from the hook".
  auto evals = [this] {
    std::vector<std::string> scripts;
    for (const auto& entry : backend->log) {
      if (entry.rfind("eval main: script ", 0) == 0)
        scripts.push_back(entry);
    }
    return scripts;
  };
  // Keeps the loop alive until all 300 scripts are in the log. After that the loop goes idle and
  // ends, and such an end also gives exit code 0.
  backend->wait_while([&] { return evals().size() < count; });
  backend->schedule([] {});
  EXPECT_EQ(run_to_end(*app), 0);
  poster.join();

  EXPECT_THAT(at_once, ElementsAre("eval main: from the hook"));
  std::vector<std::string> expected;
  for (int i = 0; i < count; ++i)
    expected.push_back("eval main: script " + std::to_string(i));
  // Comparing the full list catches a lost, repeated or reordered script.
  EXPECT_THAT(evals(), ElementsAreArray(expected));
}

TEST_F(BuilderTest, NavigationHooksAreAskedInPluginOrderAndTheFirstRefusalDecides) {
  std::vector<std::string> asked;
  // Makes a hook that records its question and gives a fixed answer. The id and answer are copied
  // because they are parameters of this factory and are gone when the hook runs; asked is a local
  // of the test and can be held by reference.
  auto hook = [&](std::string id, bool answer) {
    return [&asked, id, answer](const framework::Webview& view, const support::url::Url& url) {
      asked.push_back(id + " " + view.label + " " + url.href());
      return answer;
    };
  };
  builder->plugin(framework::PluginBuilder("first").on_navigation(hook("first", true)).build());
  builder->plugin(framework::PluginBuilder("second").on_navigation(hook("second", false)).build());
  builder->plugin(framework::PluginBuilder("third").on_navigation(hook("third", true)).build());
  auto app = builder->build(test_context());
  ASSERT_TRUE(app);
  // Both start as true, so a false at the end also proves that the step ran.
  bool unparsable = true;
  bool refused = true;
  backend->schedule([&] {
    // The bracket of the IPv6 host is never closed, so this address does not parse. It is refused
    // without asking a hook, which is why asked holds nothing for it.
    unparsable = backend->navigate("main", "http://[::1");
    // Hooks see the normalized address: scheme and host in lower case and "/a/../b" reduced to
    // "/b". The second hook refuses, so the third is not asked.
    refused = backend->navigate("main", "HTTPS://Example.COM/a/../b");
  });
  EXPECT_EQ(run_to_end(*app), 0);
  EXPECT_FALSE(unparsable);
  EXPECT_FALSE(refused);
  EXPECT_THAT(asked,
              ElementsAre("first main https://example.com/b", "second main https://example.com/b"));
}

TEST_F(BuilderTest, PageLoadsReachTheHookWithTheirWebviewAndKind) {
  std::vector<std::string> seen;
  builder->on_page_load([&](const framework::Webview& view, const framework::PageLoad& load) {
    seen.push_back(view.label + " " + load.url +
                   (load.event == framework::PageLoadEvent::Finished ? " finished" : " started"));
  });
  auto app = builder->build(test_context());
  ASSERT_TRUE(app);
  // Both loads run on the loop's thread while the window exists; the fake's load looks the label
  // up with at(), which throws for an unknown one.
  backend->schedule([&] {
    backend->load("main", "app://app.invalid/index.html", framework::PageLoadEvent::Started);
    backend->load("main", "app://app.invalid/index.html", framework::PageLoadEvent::Finished);
  });
  EXPECT_EQ(run_to_end(*app), 0);
  EXPECT_THAT(seen, ElementsAre("main app://app.invalid/index.html started",
                                "main app://app.invalid/index.html finished"));
}

TEST_F(BuilderTest, TheAssetProtocolServesBuiltInPagesByExactPath) {
  auto app = builder->build(test_context());
  ASSERT_TRUE(app);
  // The protocol is available after build alone, without a run, because build initializes the
  // backend.
  auto page = backend->assets.serve("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(std::string(page->body.begin(), page->body.end()), "<p>hello</p>");
  EXPECT_EQ(page->mime_type, "text/html");
  // The lookup needs the leading slash, as the key in MapAssets is "/index.html".
  EXPECT_FALSE(backend->assets.serve("index.html"));
  EXPECT_FALSE(backend->assets.serve("/other.html"));
  EXPECT_EQ(backend->assets.scheme, "app");
  EXPECT_EQ(backend->assets.host, "app.invalid");
}

TEST_F(BuilderTest, WindowOperationsOnAWindowThatIsGoneDoNothing) {
  auto app = builder->build(test_context());
  ASSERT_TRUE(app);
  framework::ApplicationHandle handle = app->handle();
  // Declared outside the step so that the window object outlives the window it refers to.
  std::optional<framework::Window> kept;
  backend->schedule([&] {
    kept = handle.get_window("main");
    kept->unminimize();
    kept->show();
    kept->set_focus();
  });
  backend->schedule([&] { backend->close("main"); });
  EXPECT_EQ(run_to_end(*app), 0);
  // By now the window is closed and the loop has ended; the call must return quietly and leave no
  // log entry.
  kept->eval("late");
  EXPECT_FALSE(handle.get_window("main"));
  EXPECT_EQ(std::count(backend->log.begin(), backend->log.end(), "eval main: late"), 0);
  // Shows that the same object did reach the backend while the window was open, so the silence
  // afterwards comes from the closing.
  EXPECT_NE(std::find(backend->log.begin(), backend->log.end(), "focus main"), backend->log.end());
}

}  // namespace
}  // namespace vantorelle::testing
