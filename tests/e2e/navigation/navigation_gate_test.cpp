// The navigation gate with real web views: which navigations reach the hook. Each scenario page
// (pages.cjs) starts one kind of navigation; the hook must hear of exactly the top-level ones, in
// order, and of no sub-frame navigation.

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "framework/gtk/navigation/navigation_gate.h"
#include "gate_session.h"
#include "page_server.h"
#include "x_server.h"

namespace vantorelle::testing {
namespace {

struct World {
  XServer x;
  PageServer server{VANTORELLE_NAVIGATION_PAGES};
  WebKitWebContext* context = nullptr;
};

World* world = nullptr;

class NavigationWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    world = new World();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display " << world->x.display();
    world->context = webkit_web_context_new();
    auto folder = framework::gtk::navigation_extension_folder();
    ASSERT_TRUE(folder.ok()) << folder.message();
    auto prepared = framework::gtk::prepare_navigation_gate(world->context, *folder);
    ASSERT_TRUE(prepared.ok()) << prepared.message();
  }
  void TearDown() override {
    if (world->context != nullptr)
      g_object_unref(world->context);
    delete world;
    world = nullptr;
  }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new NavigationWorld);

// `entry` with its "{}" replaced by `run`, the name of this run of a scenario.
std::string in_run(std::string entry, const std::string& run) {
  for (auto at = entry.find("{}"); at != std::string::npos; at = entry.find("{}", at))
    entry.replace(at, 2, run);
  return entry;
}

// A fresh name for each run of a scenario kind ("main-link~7"), so that no request of an earlier
// run can be taken for one of this run.
std::string next_run(const std::string& kind) {
  static int runs = 0;
  return kind + "~" + std::to_string(++runs);
}

// "A /path" (origin and path) or a literal address such as "about:blank".
std::string address(const std::string& entry) {
  const auto space = entry.find(' ');
  if (space == std::string::npos)
    return entry;
  return world->server.url(entry.substr(0, space), entry.substr(space + 1));
}

std::vector<std::string> addresses(const std::vector<std::string>& entries,
                                   const std::string& run) {
  std::vector<std::string> out;
  for (const std::string& entry : entries)
    out.push_back(address(in_run(entry, run)));
  return out;
}

enum class Until {
  ServerLine,  // the server printed `until`
  Questions,   // the hook was asked as often as expected
  NewWindow,   // a new-window request arrived
};

// Entries name addresses as "A /dest/{}/top", where "{}" stands for the run name.
struct Scenario {
  std::string name;  // the page /case/<run name> on origin A
  std::vector<std::string> asked;
  Until until = Until::ServerLine;
  std::string line;  // for Until::ServerLine
  std::vector<std::string> refused = {};
  std::string click_after = {};  // a server line after which the view is clicked
  std::string final_location = {};
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

const std::string kCase = "A /case/{}";

std::string printable(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines)
    out += "\n  " + line;
  return out;
}

// Scenarios whose navigations are all top-level: each is asked about.
Scenario top_level(const std::string& name, std::vector<std::string> then, std::string line) {
  std::vector<std::string> asked{kCase};
  asked.insert(asked.end(), then.begin(), then.end());
  return {name, asked, Until::ServerLine, std::move(line)};
}

// Scenarios whose navigation happens in a sub-frame: only the top page itself is asked about.
Scenario sub_frame(const std::string& name, std::string line) {
  return {name, {kCase}, Until::ServerLine, std::move(line)};
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = [] {
    std::vector<Scenario> list = {
        top_level("main-link", {"A /dest/{}/top"}, "GET A /end/{}/top"),
        top_level("main-location-href", {"A /dest/{}/top"}, "GET A /end/{}/top"),
        top_level("main-location-replace", {"A /dest/{}/top"}, "GET A /end/{}/top"),
        top_level("main-location-assign", {"A /dest/{}/top"}, "GET A /end/{}/top"),
        top_level("main-form-get", {"A /dest/{}/top?q=1"}, "GET A /end/{}/top"),
        top_level("main-form-post", {"A /dest/{}/top"}, "GET A /end/{}/top"),
        top_level("main-meta-refresh", {"A /dest/{}/top"}, "GET A /end/{}/top"),
        top_level("main-redirect", {"A /redirect/{}/top", "A /dest/{}/top"}, "GET A /end/{}/top"),
        top_level("main-history-back", {"A /frame/{}/back", kCase}, "GET A /end/{}/back"),
        top_level("main-unreachable", {"H /{}"}, "HANG /{}"),
        top_level("frame-target-top", {"A /dest/{}/top"}, "GET A /end/{}/top"),
        top_level("frame-target-parent", {"A /dest/{}/top"}, "GET A /end/{}/top"),
        sub_frame("frame-link-same-origin", "GET A /end/{}/sub"),
        sub_frame("frame-link-cross-origin", "GET B /end/{}/sub"),
        sub_frame("frame-src-change", "GET A /end/{}/sub"),
        sub_frame("frame-window-location", "GET A /end/{}/sub"),
        sub_frame("frame-named-target", "GET A /end/{}/sub"),
        sub_frame("frame-form-post-target", "GET A /end/{}/sub"),
        sub_frame("nested-frame-target-parent", "GET A /end/{}/sub"),
        sub_frame("frame-meta-refresh", "GET A /end/{}/sub"),
        sub_frame("frame-redirect", "GET A /end/{}/sub"),
        sub_frame("frame-redirect-cross-origin", "GET B /end/{}/sub"),
        sub_frame("frame-history-back", "GET A /end/{}/sub"),
        sub_frame("frame-srcdoc", "GET A /end/{}/sub"),
        sub_frame("frame-about-blank", "GET A /end/{}/sub"),
        sub_frame("frame-data-url", "GET A /end/{}/sub"),
        sub_frame("nested-frame-link", "GET A /end/{}/sub"),
        sub_frame("frame-unreachable", "HANG /{}"),
        sub_frame("frame-same-address-as-top", "GET A /end/{}/sub"),
    };
    // An "about:" page makes no request; its start in the main frame is held back all the same.
    list.push_back(
        {"main-about-blank", {kCase, "about:blank"}, Until::Questions, {}, {}, {}, "about:blank"});
    // Refused top-level navigations: nothing of them reaches the server, the page stays.
    list.push_back({"main-refused-link",
                    {kCase, "A /dest/{}/top"},
                    Until::Questions,
                    {},
                    {"A /dest/{}/top"},
                    {},
                    kCase});
    list.push_back({"main-refused-post",
                    {kCase, "A /dest/{}/top"},
                    Until::Questions,
                    {},
                    {"A /dest/{}/top"},
                    {},
                    kCase});
    list.push_back({"main-refused-redirect",
                    {kCase, "A /redirect/{}/top", "A /dest/{}/top"},
                    Until::Questions,
                    {},
                    {"A /dest/{}/top"},
                    {},
                    kCase});
    list.push_back({"main-about-blank-refused",
                    {kCase, "about:blank"},
                    Until::Questions,
                    {},
                    {"about:blank"},
                    {},
                    kCase});
    // A cross-origin frame may navigate the top only with a real click.
    list.push_back({"frame-target-top-cross-origin-click",
                    {kCase, "A /dest/{}/top"},
                    Until::ServerLine,
                    "GET A /end/{}/top",
                    {},
                    "GET B /end/{}/ready"});
    // A new window never reaches the gate (the backend hands it to the hook itself).
    list.push_back(
        {"main-new-window-click", {kCase}, Until::NewWindow, {}, {}, "GET A /end/{}/ready"});
    return list;
  }();
  return all;
}

class NavigationGateScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(NavigationGateScenario, AsksAboutTopLevelNavigationsOnly) {
  const Scenario& scenario = GetParam();
  const std::string run = next_run(scenario.name);
  const std::vector<std::string> expected = addresses(scenario.asked, run);
  const std::vector<std::string> refused = addresses(scenario.refused, run);
  GateSession session(world->context, std::set<std::string>(refused.begin(), refused.end()));
  const std::size_t from = world->server.mark();
  session.load(address(in_run(kCase, run)));

  if (!scenario.click_after.empty()) {
    ASSERT_TRUE(GateSession::run_until([&] {
      return world->server.saw(in_run(scenario.click_after, run), from);
    })) << "the page never got ready"
        << printable(world->server.lines_since(from));
    session.click(200, 150);
  }
  const bool over = GateSession::run_until([&] {
    switch (scenario.until) {
      case Until::ServerLine:
        return world->server.saw(in_run(scenario.line, run), from);
      case Until::Questions:
        return session.asked().size() >= expected.size();
      case Until::NewWindow:
        return !session.new_windows().empty();
    }
    return false;
  });
  ASSERT_TRUE(over) << "the scenario did not end; asked:" << printable(session.asked())
                    << "\nserver:" << printable(world->server.lines_since(from));

  EXPECT_EQ(session.asked(), expected) << "server:" << printable(world->server.lines_since(from));
  for (const std::string& refused_entry : scenario.refused) {
    const std::string entry = in_run(refused_entry, run);
    const auto space = entry.find(' ');
    if (space == std::string::npos)
      continue;
    const std::string origin = entry.substr(0, space);
    const std::string path = entry.substr(space + 1);
    EXPECT_FALSE(world->server.saw("GET " + origin + " " + path, from)) << path;
    EXPECT_FALSE(world->server.saw("POST " + origin + " " + path, from)) << path;
  }
  if (!scenario.final_location.empty()) {
    EXPECT_EQ(session.evaluate("location.href"), address(in_run(scenario.final_location, run)));
  }
  if (!refused.empty()) {
    EXPECT_EQ(session.evaluate("document.documentElement.dataset.refused"), refused.back());
  }
  EXPECT_TRUE(session.failures().empty()) << printable(session.failures());
  if (scenario.until == Until::NewWindow) {
    EXPECT_EQ(session.new_windows(),
              std::vector<std::string>{address(in_run("A /dest/{}/top", run))});
  }
}

INSTANTIATE_TEST_SUITE_P(Navigations, NavigationGateScenario, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& param) {
                           std::string name;
                           for (char c : param.param.name)
                             name.push_back(c == '-' ? '_' : c);
                           return name;
                         });

// A web process that ends is replaced on the next load, and its successor is guarded as well.
TEST(NavigationGateAcrossWebProcesses, AsksAgainAfterTheWebProcessEnded) {
  const std::string before = next_run("main-link");
  const std::string after = next_run("main-link");
  GateSession session(world->context, {});
  const std::size_t from = world->server.mark();
  session.load(address(in_run(kCase, before)));
  ASSERT_TRUE(GateSession::run_until(
      [&] { return world->server.saw(in_run("GET A /end/{}/top", before), from); }));
  bool terminated = false;
  g_signal_connect(session.view(), "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason,
                                  gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &terminated);
  webkit_web_view_terminate_web_process(session.view());
  ASSERT_TRUE(GateSession::run_until([&] { return terminated; }));
  session.load(address(in_run(kCase, after)));
  ASSERT_TRUE(GateSession::run_until(
      [&] { return world->server.saw(in_run("GET A /end/{}/top", after), from); }));
  std::vector<std::string> expected = addresses({kCase, "A /dest/{}/top"}, before);
  for (const std::string& entry : addresses({kCase, "A /dest/{}/top"}, after))
    expected.push_back(entry);
  EXPECT_EQ(session.asked(), expected);
  g_signal_handlers_disconnect_by_data(session.view(), &terminated);
}

// Without the extension in its web process nothing holds back a top-level load, so the view
// loads nothing at all.
TEST(NavigationGateWithoutExtension, RefusesEveryNavigation) {
  WebKitWebContext* bare = webkit_web_context_new();
  {
    GateSession session(bare, {});
    const std::size_t from = world->server.mark();
    const std::string run = next_run("main-link");
    session.load(address(in_run(kCase, run)));
    ASSERT_TRUE(GateSession::run_until([&] { return session.unguarded_decisions() > 0; }));
    EXPECT_TRUE(session.asked().empty());
    EXPECT_FALSE(world->server.saw(in_run("GET A /case/{}", run), from));
  }
  g_object_unref(bare);
}

TEST(NavigationGatePreparation, FailsWithoutTheExtensionInTheFolder) {
  WebKitWebContext* bare = webkit_web_context_new();
  auto prepared = framework::gtk::prepare_navigation_gate(bare, "/nonexistent-folder");
  EXPECT_FALSE(prepared.ok());
  g_object_unref(bare);
}

}  // namespace
}  // namespace vantorelle::testing
