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

// "A /path" (origin and path) or a literal address such as "about:blank".
std::string address(const std::string& entry) {
  const auto space = entry.find(' ');
  if (space == std::string::npos)
    return entry;
  return world->server.url(entry.substr(0, space), entry.substr(space + 1));
}

std::vector<std::string> addresses(const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  for (const std::string& entry : entries)
    out.push_back(address(entry));
  return out;
}

enum class Until {
  ServerLine,  // the server printed `until`
  Questions,   // the hook was asked as often as expected
  NewWindow,   // a new-window request arrived
};

struct Scenario {
  std::string name;  // the page /case/<name> on origin A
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

std::string case_entry(const std::string& name) {
  return "A /case/" + name;
}

std::string printable(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines)
    out += "\n  " + line;
  return out;
}

// Scenarios whose navigations are all top-level: each is asked about.
Scenario top_level(const std::string& name, std::vector<std::string> then, std::string line) {
  std::vector<std::string> asked{case_entry(name)};
  asked.insert(asked.end(), then.begin(), then.end());
  return {name, asked, Until::ServerLine, std::move(line)};
}

// Scenarios whose navigation happens in a sub-frame: only the top page itself is asked about.
Scenario sub_frame(const std::string& name, std::string line) {
  return {name, {case_entry(name)}, Until::ServerLine, std::move(line)};
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = [] {
    std::vector<Scenario> list = {
        top_level("main-link", {"A /dest/main-link/top"}, "GET A /end/main-link/top"),
        top_level("main-location-href", {"A /dest/main-location-href/top"},
                  "GET A /end/main-location-href/top"),
        top_level("main-location-replace", {"A /dest/main-location-replace/top"},
                  "GET A /end/main-location-replace/top"),
        top_level("main-location-assign", {"A /dest/main-location-assign/top"},
                  "GET A /end/main-location-assign/top"),
        top_level("main-form-get", {"A /dest/main-form-get/top?q=1"},
                  "GET A /end/main-form-get/top"),
        top_level("main-form-post", {"A /dest/main-form-post/top"},
                  "GET A /end/main-form-post/top"),
        top_level("main-meta-refresh", {"A /dest/main-meta-refresh/top"},
                  "GET A /end/main-meta-refresh/top"),
        top_level("main-redirect", {"A /redirect/main-redirect/top", "A /dest/main-redirect/top"},
                  "GET A /end/main-redirect/top"),
        top_level("main-history-back",
                  {"A /frame/main-history-back/back", case_entry("main-history-back")},
                  "GET A /end/main-history-back/back"),
        top_level("main-unreachable", {"H /main-unreachable"}, "HANG /main-unreachable"),
        top_level("frame-target-top", {"A /dest/frame-target-top/top"},
                  "GET A /end/frame-target-top/top"),
        top_level("frame-target-parent", {"A /dest/frame-target-parent/top"},
                  "GET A /end/frame-target-parent/top"),
        sub_frame("frame-link-same-origin", "GET A /end/frame-link-same-origin/sub"),
        sub_frame("frame-link-cross-origin", "GET B /end/frame-link-cross-origin/sub"),
        sub_frame("frame-src-change", "GET A /end/frame-src-change/sub"),
        sub_frame("frame-window-location", "GET A /end/frame-window-location/sub"),
        sub_frame("frame-named-target", "GET A /end/frame-named-target/sub"),
        sub_frame("frame-form-post-target", "GET A /end/frame-form-post-target/sub"),
        sub_frame("nested-frame-target-parent", "GET A /end/nested-frame-target-parent/sub"),
        sub_frame("frame-meta-refresh", "GET A /end/frame-meta-refresh/sub"),
        sub_frame("frame-redirect", "GET A /end/frame-redirect/sub"),
        sub_frame("frame-redirect-cross-origin", "GET B /end/frame-redirect-cross-origin/sub"),
        sub_frame("frame-history-back", "GET A /end/frame-history-back/sub"),
        sub_frame("frame-srcdoc", "GET A /end/frame-srcdoc/sub"),
        sub_frame("frame-about-blank", "GET A /end/frame-about-blank/sub"),
        sub_frame("frame-data-url", "GET A /end/frame-data-url/sub"),
        sub_frame("nested-frame-link", "GET A /end/nested-frame-link/sub"),
        sub_frame("frame-unreachable", "HANG /frame-unreachable"),
        sub_frame("frame-same-address-as-top", "GET A /end/frame-same-address-as-top/sub"),
    };
    // An "about:" page makes no request; its start in the main frame is held back all the same.
    list.push_back({"main-about-blank",
                    {case_entry("main-about-blank"), "about:blank"},
                    Until::Questions,
                    {},
                    {},
                    {},
                    "about:blank"});
    // Refused top-level navigations: nothing of them reaches the server, the page stays.
    list.push_back({"main-refused-link",
                    {case_entry("main-refused-link"), "A /dest/main-refused-link/top"},
                    Until::Questions,
                    {},
                    {"A /dest/main-refused-link/top"},
                    {},
                    case_entry("main-refused-link")});
    list.push_back({"main-refused-post",
                    {case_entry("main-refused-post"), "A /dest/main-refused-post/top"},
                    Until::Questions,
                    {},
                    {"A /dest/main-refused-post/top"},
                    {},
                    case_entry("main-refused-post")});
    list.push_back({"main-refused-redirect",
                    {case_entry("main-refused-redirect"), "A /redirect/main-refused-redirect/top",
                     "A /dest/main-refused-redirect/top"},
                    Until::Questions,
                    {},
                    {"A /dest/main-refused-redirect/top"},
                    {},
                    case_entry("main-refused-redirect")});
    list.push_back({"main-about-blank-refused",
                    {case_entry("main-about-blank-refused"), "about:blank"},
                    Until::Questions,
                    {},
                    {"about:blank"},
                    {},
                    case_entry("main-about-blank-refused")});
    // A cross-origin frame may navigate the top only with a real click.
    list.push_back({"frame-target-top-cross-origin-click",
                    {case_entry("frame-target-top-cross-origin-click"),
                     "A /dest/frame-target-top-cross-origin-click/top"},
                    Until::ServerLine,
                    "GET A /end/frame-target-top-cross-origin-click/top",
                    {},
                    "GET B /end/frame-target-top-cross-origin-click/ready"});
    // A new window never reaches the gate (the backend hands it to the hook itself).
    list.push_back({"main-new-window-click",
                    {case_entry("main-new-window-click")},
                    Until::NewWindow,
                    {},
                    {},
                    "GET A /end/main-new-window-click/ready"});
    return list;
  }();
  return all;
}

class NavigationGateScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(NavigationGateScenario, AsksAboutTopLevelNavigationsOnly) {
  const Scenario& scenario = GetParam();
  const std::vector<std::string> expected = addresses(scenario.asked);
  const std::vector<std::string> refused = addresses(scenario.refused);
  GateSession session(world->context, std::set<std::string>(refused.begin(), refused.end()));
  session.load(address(case_entry(scenario.name)));

  if (!scenario.click_after.empty()) {
    ASSERT_TRUE(GateSession::run_until([&] { return world->server.saw(scenario.click_after); }))
        << "the page never got ready" << printable(world->server.lines());
    session.click(200, 150);
  }
  const bool over = GateSession::run_until([&] {
    switch (scenario.until) {
      case Until::ServerLine:
        return world->server.saw(scenario.line);
      case Until::Questions:
        return session.asked().size() >= expected.size();
      case Until::NewWindow:
        return !session.new_windows().empty();
    }
    return false;
  });
  ASSERT_TRUE(over) << "the scenario did not end; asked:" << printable(session.asked())
                    << "\nserver:" << printable(world->server.lines());

  EXPECT_EQ(session.asked(), expected);
  for (const std::string& entry : scenario.refused) {
    const auto space = entry.find(' ');
    if (space == std::string::npos)
      continue;
    const std::string origin = entry.substr(0, space);
    const std::string path = entry.substr(space + 1);
    EXPECT_FALSE(world->server.saw("GET " + origin + " " + path)) << path;
    EXPECT_FALSE(world->server.saw("POST " + origin + " " + path)) << path;
  }
  if (!scenario.final_location.empty()) {
    EXPECT_EQ(session.evaluate("location.href"), address(scenario.final_location));
  }
  if (!refused.empty()) {
    EXPECT_EQ(session.evaluate("document.documentElement.dataset.refused"), refused.back());
  }
  EXPECT_TRUE(session.failures().empty()) << printable(session.failures());
  if (scenario.until == Until::NewWindow) {
    EXPECT_EQ(session.new_windows(),
              std::vector<std::string>{address("A /dest/main-new-window-click/top")});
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
  GateSession session(world->context, {});
  session.load(address(case_entry("before-crash")));
  ASSERT_TRUE(
      GateSession::run_until([&] { return world->server.saw("GET A /end/before-crash/top"); }));
  bool terminated = false;
  g_signal_connect(session.view(), "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason,
                                  gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &terminated);
  webkit_web_view_terminate_web_process(session.view());
  ASSERT_TRUE(GateSession::run_until([&] { return terminated; }));
  session.load(address(case_entry("after-crash")));
  ASSERT_TRUE(
      GateSession::run_until([&] { return world->server.saw("GET A /end/after-crash/top"); }));
  EXPECT_EQ(session.asked(), addresses({case_entry("before-crash"), "A /dest/before-crash/top",
                                        case_entry("after-crash"), "A /dest/after-crash/top"}));
  g_signal_handlers_disconnect_by_data(session.view(), &terminated);
}

// Without the extension in its web process nothing holds back a top-level load, so the view
// loads nothing at all.
TEST(NavigationGateWithoutExtension, RefusesEveryNavigation) {
  WebKitWebContext* bare = webkit_web_context_new();
  {
    GateSession session(bare, {});
    session.load(address("A /case/unguarded"));
    ASSERT_TRUE(GateSession::run_until([&] { return session.unguarded_decisions() > 0; }));
    EXPECT_TRUE(session.asked().empty());
    EXPECT_FALSE(world->server.saw("GET A /case/unguarded"));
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
