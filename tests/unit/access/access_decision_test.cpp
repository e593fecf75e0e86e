// The decision for each page call: key, origin, denied first, allowed, when the verdict counts, and
// where an allowed call goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/access/grant_table.h"
#include "config/access/manifest_table.h"
#include "framework/access/call_decision.h"

namespace vantorelle::framework {
namespace {

// 64 characters, the length of a generated key. The tests vary this text by one character or one
// position to get near misses.
const std::string key_text(64, 'a');
const std::string service_page = "http://127.0.0.1:43121/";

// The verdict as one line: "dropped", "refused: <text>", "plugin <p> <c> (<n> grants)",
// "program <name>".
std::string describe(const CallVerdict& verdict) {
  // A verdict holds one alternative, so the order of these checks does not matter. PluginCall is
  // what remains, and std::get would throw if some other alternative were held, failing the test
  // instead of giving a wrong text.
  if (std::holds_alternative<CallDropped>(verdict))
    return "dropped";
  if (const auto* refused = std::get_if<CallRefused>(&verdict))
    return "refused: " + refused->message;
  if (const auto* own = std::get_if<ProgramCall>(&verdict))
    return "program " + own->command;
  const auto& call = std::get<PluginCall>(verdict);
  return "plugin " + call.plugin + " " + call.command + " (" + std::to_string(call.grants.size()) +
         " grants)";
}

// Only for texts that compile as patterns: the result is dereferenced without a check.
WildcardPattern pattern(const std::string& text) {
  return std::move(*WildcardPattern::compile(text));
}

// Turns a call described by plain values into a verdict text, so that the tests can be tables of
// cases. The key and the built-in authority are made anew for each test, and a test may pass
// another authority to decide().
class AccessDecisionTest : public ::testing::Test {
 protected:
  // The defaults describe the most favoured caller: the right key, the window "main", a local
  // page. A test changes just the argument it is about, so a different verdict can be put down to
  // that argument.
  std::string decide(const AccessAuthority& authority, const std::string& command,
                     const std::string& window = "main", bool remote = false,
                     std::optional<std::string> carried = key_text,
                     const std::string& webview = "") {
    // An empty webview takes the window's label, as for a window whose single web view shares its
    // name. A case therefore cannot use this helper to ask for a web view with an empty label.
    CallRequest request{std::move(carried), command, window, webview.empty() ? window : webview,
                        remote ? CallOrigin::from_remote(service_page) : CallOrigin::local()};
    return describe(decide_call(&authority, key, request));
  }

  InvocationKey key = InvocationKey::from_text(key_text);
  // The manifests are built twice: one table goes into the authority, the other serves to work out
  // the grants.
  AccessAuthority built_in{config::built_in_manifests(),
                           config::built_in_grants(config::built_in_manifests())};
};

// Runs the built-in grants against calls that differ from a granted one in a single respect, such
// as the origin, the window or one letter of the name. A plug-in command needs a grant even from a
// local page, while the program's own commands pass locally without one and are refused from a
// remote page.
TEST_F(AccessDecisionTest, TheBuiltInGrantsByNameWindowAndOrigin) {
  struct Case {
    std::string command;
    std::string window;
    bool remote;
    std::string verdict;
  };
  // The message repeats the command exactly as it was sent. That is why "plugin:window|title "
  // with its trailing space is expected with two spaces before "not".
  const std::string refused = "refused: Command ";
  const Case cases[] = {
      {"plugin:window|title", "main", false, "plugin window title (1 grants)"},
      {"plugin:window|title", "main", true, refused + "plugin:window|title not allowed by ACL"},
      {"plugin:app|version", "main", false, "plugin app version (1 grants)"},
      {"plugin:app|framework_version", "main", false, "plugin app framework_version (1 grants)"},
      {"plugin:tray|set_title", "main", false, "plugin tray set_title (1 grants)"},
      {"plugin:event|emit_to", "main", false, "plugin event emit_to (1 grants)"},
      // Not granted, even to the loading page.
      {"plugin:window|set_title", "main", false,
       refused + "plugin:window|set_title not allowed by ACL"},
      {"plugin:window|close", "main", false, refused + "plugin:window|close not allowed by ACL"},
      {"plugin:window|start_dragging", "main", false,
       refused + "plugin:window|start_dragging not allowed by ACL"},
      {"plugin:webview|create_webview", "main", false,
       refused + "plugin:webview|create_webview not allowed by ACL"},
      {"plugin:app|app_hide", "main", false, refused + "plugin:app|app_hide not allowed by ACL"},
      {"plugin:window|toggle_maximize", "main", false,
       refused + "plugin:window|toggle_maximize not allowed by ACL"},
      {"plugin:updater|check", "main", false, refused + "plugin:updater|check not allowed by ACL"},
      {"plugin:updater|download", "main", true,
       refused + "plugin:updater|download not allowed by ACL"},
      {"plugin:updater|install", "main", false,
       refused + "plugin:updater|install not allowed by ACL"},
      {"plugin:updater|download_and_install", "main", false,
       refused + "plugin:updater|download_and_install not allowed by ACL"},
      {"plugin:stay-in-app|check", "main", false,
       refused + "plugin:stay-in-app|check not allowed by ACL"},
      // Names that are no key: letter case, a further part, the manifest key, prefixes.
      {"plugin:Window|title", "main", false, refused + "plugin:Window|title not allowed by ACL"},
      {"plugin:window|Title", "main", false, refused + "plugin:window|Title not allowed by ACL"},
      {"plugin:window|title|x", "main", false,
       refused + "plugin:window|title|x not allowed by ACL"},
      {"plugin:core:window|title", "main", false,
       refused + "plugin:core:window|title not allowed by ACL"},
      {"plugin:window|titl", "main", false, refused + "plugin:window|titl not allowed by ACL"},
      {"plugin:window|title ", "main", false, refused + "plugin:window|title  not allowed by ACL"},
      {"plugin:window", "main", false, refused + "plugin:window not allowed by ACL"},
      {"plugin:", "main", false, refused + "plugin: not allowed by ACL"},
      // A prefix in another case is no plug-in prefix: the program's own command.
      {"Plugin:window|title", "main", false, "program Plugin:window|title"},
      {"Plugin:window|title", "main", true, refused + "Plugin:window|title not allowed by ACL"},
      {"version", "main", false, "program version"},
      {"version", "main", true, refused + "version not allowed by ACL"},
      {"", "main", false, "program "},
      // Windows not exactly "main".
      {"plugin:window|title", "Main", false, refused + "plugin:window|title not allowed by ACL"},
      {"plugin:window|title", "MAIN", false, refused + "plugin:window|title not allowed by ACL"},
      {"plugin:window|title", "main2", false, refused + "plugin:window|title not allowed by ACL"},
      {"plugin:window|title", "main ", false, refused + "plugin:window|title not allowed by ACL"},
      {"plugin:window|title", "mai", false, refused + "plugin:window|title not allowed by ACL"},
      {"plugin:window|title", "", false, refused + "plugin:window|title not allowed by ACL"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since all the cases share the one EXPECT_EQ below.
    SCOPED_TRACE(c.command + " in " + c.window + (c.remote ? " (remote)" : ""));
    EXPECT_EQ(decide(built_in, c.command, c.window, c.remote), c.verdict);
  }
}

// The three commands would get three different verdicts with the right key: a plug-in call, a
// refusal and a program call. Getting "dropped" for all of them shows that the key is checked
// before the command is looked at, and that a caller without it does not even learn what is
// granted.
TEST_F(AccessDecisionTest, ACallWithoutThisProcesssKeyIsDroppedBeforeAnythingElse) {
  // In order: no key, an empty one, one character short, one too many, the last character wrong,
  // and the first in the other letter case. The last two have the right length, so a comparison of
  // lengths or of a prefix would not catch both.
  const std::optional<std::string> keys[] = {std::nullopt,
                                             "",
                                             std::string(63, 'a'),
                                             std::string(65, 'a'),
                                             std::string(63, 'a') + "b",
                                             "A" + std::string(63, 'a')};
  for (const auto& carried : keys) {
    SCOPED_TRACE(carried.value_or("(none)"));
    for (const char* command : {"plugin:app|version", "plugin:window|set_title", "version"})
      EXPECT_EQ(decide(built_in, command, "main", false, carried), "dropped");
    // With the right key a remote call would be refused with a message. Being dropped shows that
    // the key also comes before the origin.
    EXPECT_EQ(decide(built_in, "plugin:app|version", "main", true, carried), "dropped");
  }
  // An empty key never matches, not even an empty one.
  InvocationKey none = InvocationKey::from_text("");
  // Built by hand because decide() always compares with the fixture's key, and here both sides
  // must be empty. A plain text comparison would find them equal.
  CallRequest request{std::string(), "plugin:app|version", "main", "main", CallOrigin::local()};
  EXPECT_EQ(describe(decide_call(&built_in, none, request)), "dropped");
}

TEST_F(AccessDecisionTest, WithoutAnAuthorityNothingIsGranted) {
  // A null authority is a valid argument: it refuses plug-in calls with the usual message instead
  // of failing.
  CallRequest plugin{key_text, "plugin:app|version", "main", "main", CallOrigin::local()};
  EXPECT_EQ(describe(decide_call(nullptr, key, plugin)),
            "refused: Command plugin:app|version not allowed by ACL");
  // The program's own commands do not depend on a grant here, so a local page can still call them.
  CallRequest own{key_text, "version", "main", "main", CallOrigin::local()};
  EXPECT_EQ(describe(decide_call(nullptr, key, own)), "program version");
}

// Uses a hand-made table for what the built-in grants do not show: denials, remote patterns, web
// view labels, wildcards and an app manifest. Each command name has its own entry, so the cases do
// not influence one another.
TEST_F(AccessDecisionTest, OtherGrantTablesDenyFirstServeRemotePatternsWebViewsAndAppCommands) {
  GrantTable grants;
  // Makes one grant for a context. Labels are given as text and compiled here, and web view
  // patterns stay empty unless they are passed.
  auto grant = [](CallContext context, std::vector<std::string> windows,
                  std::vector<std::string> webviews = {}) {
    GrantedCommand g;
    g.context = std::move(context);
    for (auto& w : windows)
      g.window_patterns.push_back(pattern(w));
    for (auto& v : webviews)
      g.webview_patterns.push_back(pattern(v));
    return g;
  };
  // For service_page the first star takes "43121" and the last one takes the empty rest after the
  // slash.
  const auto service = CallContext::from_remote(pattern("http://127.0.0.1:*/*"));
  // One grant for each origin. The verdict is expected to carry 1 grant, not 2, from either
  // origin, so only grants whose context fits the call are handed on.
  grants.allowed["plugin:a|both"] = {grant(CallContext::local(), {"main"}),
                                     grant(service, {"main"})};
  grants.allowed["plugin:a|remote_only"] = {grant(service, {"main"})};
  grants.allowed["plugin:a|denied"] = {grant(CallContext::local(), {"main"})};
  // The denial names the window "elsewhere", yet a local call from "main" is refused although the
  // entry above allows it. The windows of a denial therefore do not limit it.
  grants.denied["plugin:a|denied"] = {grant(CallContext::local(), {"elsewhere"})};
  // Only web view patterns, so the web view's label alone decides: "view-left" passes inside the
  // window "any". The window "view-left" with the web view "other" is refused, which shows that a
  // window's label is not tried against these patterns.
  grants.allowed["plugin:a|views"] = {grant(CallContext::local(), {}, {"view-*"})};
  // A question mark stands for exactly one character: "main-2" fits and "main-22" does not. The
  // star takes "box" in "toolbox". The web view "x" fits nothing here, so a matching window is
  // enough.
  grants.allowed["plugin:a|windows"] = {grant(CallContext::local(), {"main-?", "tool*"})};
  grants.allowed["own"] = {grant(CallContext::local(), {"main"})};
  // This switch makes the program's own commands need a grant as well. Without it "unknown" would
  // pass from a local page, as "version" does in the tests above.
  grants.has_app_manifest = true;
  // The manifest table is empty, so these decisions rest on the grants alone. They are moved from,
  // so every entry must be in place before this line.
  AccessAuthority authority(ManifestTable{}, std::move(grants));

  struct Case {
    std::string command;
    std::string window;
    std::string webview;
    bool remote;
    std::string verdict;
  };
  const Case cases[] = {
      {"plugin:a|both", "main", "", false, "plugin a both (1 grants)"},
      {"plugin:a|both", "main", "", true, "plugin a both (1 grants)"},
      {"plugin:a|remote_only", "main", "", true, "plugin a remote_only (1 grants)"},
      {"plugin:a|remote_only", "main", "", false,
       "refused: Command plugin:a|remote_only not allowed by ACL"},
      // Denied whatever is allowed: its context serves the call.
      {"plugin:a|denied", "main", "", false, "refused: Command plugin:a|denied not allowed by ACL"},
      {"plugin:a|denied", "main", "", true, "refused: Command plugin:a|denied not allowed by ACL"},
      {"plugin:a|views", "any", "view-left", false, "plugin a views (1 grants)"},
      {"plugin:a|views", "view-left", "other", false,
       "refused: Command plugin:a|views not allowed by ACL"},
      {"plugin:a|windows", "main-2", "x", false, "plugin a windows (1 grants)"},
      {"plugin:a|windows", "toolbox", "x", false, "plugin a windows (1 grants)"},
      {"plugin:a|windows", "main-22", "x", false,
       "refused: Command plugin:a|windows not allowed by ACL"},
      // With an app manifest the program's own commands are checked from local pages too.
      {"own", "main", "", false, "program own"},
      {"own", "other", "", false, "refused: Command own not allowed by ACL"},
      {"unknown", "main", "", false, "refused: Command unknown not allowed by ACL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " in " + c.window + "/" + c.webview + (c.remote ? " (remote)" : ""));
    // An empty webview in a case reaches decide() as it is and becomes the window's label there.
    EXPECT_EQ(decide(authority, c.command, c.window, c.remote, key_text, c.webview), c.verdict);
  }
  // The remote pattern is matched against the whole page address.
  CallRequest other{key_text, "plugin:a|remote_only", "main", "main",
                    CallOrigin::from_remote("https://example.org/")};
  EXPECT_EQ(describe(decide_call(&authority, key, other)),
            "refused: Command plugin:a|remote_only not allowed by ACL");
}

// Splitting gives the parts that name a plug-in call's target and does not judge them: missing
// parts come back empty instead of as an error. Refusing odd names is left to the decision.
TEST(PluginCommandNameTest, SplitsAtTheFirstBarAndEndsTheCommandAtTheNext) {
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(split_plugin_command("plugin:window|title"), Pair("window", "title"));
  // The further part is lost here, yet the decision above refuses "plugin:window|title|x". Grants
  // must therefore be looked up by the whole command text, not by this pair, or the extra part
  // would slip through as "title".
  EXPECT_EQ(split_plugin_command("plugin:window|title|extra"), Pair("window", "title"));
  EXPECT_EQ(split_plugin_command("plugin:window|"), Pair("window", ""));
  // Without a bar the whole rest is the plug-in name, so this gives the same pair as the line
  // before it.
  EXPECT_EQ(split_plugin_command("plugin:window"), Pair("window", ""));
  EXPECT_EQ(split_plugin_command("plugin:|x"), Pair("", "x"));
}

TEST(InvocationKeyTest, IsSixtyFourHexDigitsAndNewEachTime) {
  auto first = InvocationKey::generate();
  auto second = InvocationKey::generate();
  // generate() can come back without a key, so both results are checked before they are
  // dereferenced.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->text().size(), 64u);
  // npos means that no character outside the set was found. Upper-case digits would fail too,
  // which matters because matching respects letter case.
  EXPECT_EQ(first->text().find_first_not_of("0123456789abcdef"), std::string::npos);
  // 64 hex digits hold 256 bits, so two random keys do not meet by chance in practice; equal texts
  // would mean that the generator repeats itself.
  EXPECT_NE(first->text(), second->text());
  EXPECT_TRUE(first->matches(first->text()));
  EXPECT_FALSE(first->matches(second->text()));
}

}  // namespace
}  // namespace vantorelle::framework
