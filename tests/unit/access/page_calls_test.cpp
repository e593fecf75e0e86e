// Page calls through a running application on the fake backend: the bridge's messages go through
// the access decision to the core plug-ins and the program's plug-ins, and the answers go back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/access/grant_table.h"
#include "config/access/manifest_table.h"
#include "fake_backend.h"
#include "framework/builder.h"
#include "framework/page_bridge.h"
#include "support/core/fault_switch.h"
#include "test_context.h"

namespace vantorelle::support {

// This test's fault switch asks only for the key the tests know.
bool fault_requested(std::string_view name) {
  // Only this name switches on the key that message() sends by default. Every other name gives
  // false, so no other fault is active in these tests.
  return name == "known-invocation-key";
}

}  // namespace vantorelle::support

namespace vantorelle::testing {
namespace {

using framework::bridge_error_script;
using framework::bridge_success_script;
using ::testing::ElementsAreArray;
using Json = nlohmann::json;

const std::string key(framework::known_test_invocation_key);
const std::string loading_page = "app://app.invalid/index.html";
// Stands in the list of answers for a call that got none. Real answers begin with "globalThis.",
// so the two cannot be confused.
const std::string dropped = "(dropped)";

// Builds the JSON text a page would post. The last parameter lets a test send a wrong key; a
// message that lacks a field altogether has to be written out by the test.
std::string message(std::uint64_t id, const std::string& command, const Json& args = Json::object(),
                    const std::string& with_key = key) {
  return Json{{"key", with_key}, {"id", id}, {"cmd", command}, {"args", args}}.dump();
}

// One row of a test's table: what is sent, from where, and what must come back.
struct Call {
  std::string window;
  // The page's address, handed to the host beside the message, so nothing in the message's text
  // can change it.
  std::string uri;
  std::string message;
  std::string reply;  // the script the host answers with, or `dropped`
};

// Holds a builder on the fake backend. A test may add plug-ins to the builder, then passes its
// calls and a context to run(), which builds the application, sends the calls and returns what
// came back.
class PageCallsTest : public ::testing::Test {
 protected:
  PageCallsTest() {
    auto owned = std::make_unique<FakeBackend>();
    // The raw pointer is taken before ownership moves into the builder; afterwards the tests have
    // no other way to reach the backend.
    backend = owned.get();
    builder.emplace(std::move(owned), std::make_shared<FakeProcessControl>());
  }

  // Runs the application, makes `calls` from its windows, closes them; gives the answers and the
  // standard error written meanwhile.
  std::pair<std::vector<std::string>, std::string> run(std::vector<Call> calls,
                                                       framework::StartupContext context) {
    auto app = builder->build(std::move(context));
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(app) << app.message();
    std::vector<std::string> answers;
    // The task runs while app->run() is active, and it refers to calls and answers in this frame,
    // which outlive that run.
    backend->schedule([&] {
      for (const Call& call : calls) {
        // An answer has to arrive before on_bridge_message returns: the reply callback refers to
        // this variable, which lives for one turn of the loop, and the check after the call
        // decides at once whether the call was dropped.
        bool answered = false;
        backend->windows.at(call.window)
            .events.on_bridge_message(call.uri, call.message, [&](const std::string& script) {
              answers.push_back(script);
              answered = true;
            });
        // Adds an entry for silent calls too, so that answer n always belongs to call n.
        if (!answered)
          answers.push_back(dropped);
      }
      // The windows close in the same task, after the last call, so each call still finds its
      // window open.
      backend->close("other");
      backend->close("main");
    });
    ::testing::internal::CaptureStderr();
    // The process's end may be simulated by an exception. It is caught here so that the captured
    // output is still fetched and the capture is closed before another test starts one.
    try {
      app->run([](const framework::ApplicationHandle&, framework::RunEvent) {});
    } catch (const support::SimulatedProcessEnd&) {
    }
    return {answers, ::testing::internal::GetCapturedStderr()};
  }

  static framework::StartupContext context_with(framework::GrantTable grants) {
    framework::StartupContext context = test_context();
    // Version and product name are set here because the app plug-in's answers are compared with
    // them.
    context.config.app_version = "0.2.51";
    context.config.product_name = "Vantorelle";
    // A second window that the grants do not name, needed to show that a grant for "main" does not
    // reach other windows.
    framework::WindowSettings other;
    other.label = "other";
    other.url = "index.html";
    context.config.windows.push_back(other);
    // Joins the built-in manifests with the grants the test chose, so a test can replace the
    // grants without touching the manifests.
    context.access = std::make_shared<const framework::AccessAuthority>(
        config::built_in_manifests(), std::move(grants));
    return context;
  }

  // Not owned: the object belongs to whoever holds the backend after the constructor has moved it
  // into the builder.
  FakeBackend* backend = nullptr;
  std::optional<framework::Builder> builder;
};

TEST_F(PageCallsTest, TheBuiltInGrantsDecideAndTheCorePluginsAnswer) {
  const std::string acl = " not allowed by ACL";
  // The rows show how far each call gets. Call 7 stops at the access decision. Call 8 is granted
  // but finds no event plug-in, and call 9 finds its plug-in but no such command. Call 10 names no
  // plug-in: from a built-in page it gets as far as "not found", while the same command from a
  // remote address, call 13, is refused.
  const std::vector<Call> calls = {
      {"main", loading_page, message(1, "plugin:app|version"), bridge_success_script(1, "0.2.51")},
      {"main", loading_page, message(2, "plugin:app|name"), bridge_success_script(2, "Vantorelle")},
      {"main", loading_page, message(3, "plugin:app|identifier"),
       bridge_success_script(3, "org.example.test")},
      {"main", loading_page, message(4, "plugin:app|framework_version"),
       bridge_success_script(4, "0.1.0")},
      {"main", loading_page, message(5, "plugin:app|bundle_type"),
       bridge_success_script(5, "unknown")},
      // Dispatched to the window plug-in; the fake backend knows nothing about its windows.
      {"main", loading_page, message(6, "plugin:window|title"),
       bridge_error_script(6, "window not found")},
      {"main", loading_page, message(7, "plugin:window|set_title", {{"title", "x"}}),
       bridge_error_script(7, "Command plugin:window|set_title" + acl)},
      {"main", loading_page, message(8, "plugin:event|listen"),
       bridge_error_script(8, "plugin event not found")},
      {"main", loading_page, message(9, "plugin:app|register_listener"),
       bridge_error_script(9, "Command register_listener not found")},
      {"main", loading_page, message(10, "version"),
       bridge_error_script(10, "Command version not found")},
      // Built-in pages under another path or with a query are still the framework's own.
      {"main", "app://app.invalid/other.html?x=1#y", message(11, "plugin:app|version"),
       bridge_success_script(11, "0.2.51")},
      // Every other address is remote, whatever the message says.
      {"main", "http://127.0.0.1:5123/", message(12, "plugin:app|version"),
       bridge_error_script(12, "Command plugin:app|version" + acl)},
      {"main", "http://127.0.0.1:5123/", message(13, "version"),
       bridge_error_script(13, "Command version" + acl)},
      {"main", "app://other.invalid/index.html", message(14, "plugin:app|version"),
       bridge_error_script(14, "Command plugin:app|version" + acl)},
      {"main", "https://app.invalid/index.html", message(15, "plugin:app|version"),
       bridge_error_script(15, "Command plugin:app|version" + acl)},
      {"main", "", message(16, "plugin:app|version"),
       bridge_error_script(16, "Command plugin:app|version" + acl)},
      {"main", "about:blank", message(17, "plugin:app|version"),
       bridge_error_script(17, "Command plugin:app|version" + acl)},
      // Another window's page is refused every command.
      {"other", loading_page, message(18, "plugin:app|version"),
       bridge_error_script(18, "Command plugin:app|version" + acl)},
      // Without this process's key, or not well formed: no answer at all.
      {"main", loading_page, R"({"id":19,"cmd":"plugin:app|version","args":{}})", dropped},
      {"main", loading_page,
       message(20, "plugin:app|version", Json::object(), std::string(64, '0')), dropped},
      {"main", loading_page, "not json", dropped},
      {"main", loading_page, Json{{"key", key}, {"cmd", "plugin:app|version"}}.dump(), dropped},
  };
  auto [answers, errors] =
      run(calls, context_with(config::built_in_grants(config::built_in_manifests())));
  std::vector<std::string> expected;
  for (const Call& call : calls)
    expected.push_back(call.reply);
  EXPECT_THAT(answers, ElementsAreArray(expected));
  // Four lines for the four dropped calls, in order. The missing key, the wrong key and the text
  // that is not JSON count as keyless; the last message has the right key but no id and counts as
  // malformed. Refused calls write nothing here, as the page gets their error.
  EXPECT_EQ(errors, std::string(framework::keyless_call_line) + "\n" +
                        std::string(framework::keyless_call_line) + "\n" +
                        std::string(framework::keyless_call_line) + "\n" +
                        std::string(framework::malformed_call_line) + "\n");
}

TEST_F(PageCallsTest, AProgramsPluginGetsItsGrantedCommandsWithTheirArguments) {
  framework::Plugin notes;
  notes.name = "notes";
  notes.commands["echo"] = [](const framework::ApplicationHandle&, const framework::Webview& view,
                              const Json& args) -> support::Result<Json> {
    // Returns the calling window's label and the arguments unchanged, so the reply shows that both
    // reached the handler.
    return Json{{"from", view.label}, {"args", args}};
  };
  notes.commands["fails"] = [](const framework::ApplicationHandle&, const framework::Webview&,
                               const Json&) -> support::Result<Json> {
    // The error's text becomes the reply as it stands, without a prefix.
    return support::Error{"no such note"};
  };
  notes.commands["trips"] = [](const framework::ApplicationHandle&, const framework::Webview&,
                               const Json& args) -> support::Result<Json> {
    // Call 6 sends an empty object, so at() throws the JSON library's out_of_range exception
    // before get() is reached. The reply carries its text after "command failed: ".
    return Json(args.at("missing").get<int>());
  };
  // Has to happen before run(), which builds the application from the builder.
  builder->plugin(std::move(notes));

  framework::GrantTable grants;
  framework::GrantedCommand main;
  main.window_patterns.push_back(std::move(*framework::WildcardPattern::compile("main")));
  // "absent" is granted although the plug-in has no such command. Call 4 therefore passes the
  // access decision and fails only at the lookup, with "not found" instead of a refusal.
  for (const char* command : {"echo", "fails", "trips", "absent"})
    grants.allowed[std::string("plugin:notes|") + command] = {main};
  // In call 2 the command is "plugin:notes|echo|more", which has no grant of its own; the grant
  // for "plugin:notes|echo" does not cover it. Call 7 repeats call 3 after the exception in call 6
  // to show that the plug-in still answers.
  const std::vector<Call> calls = {
      {"main", loading_page, message(1, "plugin:notes|echo", {{"n", 1}}),
       bridge_success_script(1, Json{{"from", "main"}, {"args", {{"n", 1}}}})},
      {"main", loading_page, message(2, "plugin:notes|echo|more"),
       bridge_error_script(2, "Command plugin:notes|echo|more not allowed by ACL")},
      {"main", loading_page, message(3, "plugin:notes|fails"),
       bridge_error_script(3, "no such note")},
      {"main", loading_page, message(4, "plugin:notes|absent"),
       bridge_error_script(4, "Command absent not found")},
      {"other", loading_page, message(5, "plugin:notes|echo"),
       bridge_error_script(5, "Command plugin:notes|echo not allowed by ACL")},
      // A command that trips over its arguments fails its call; the program goes on.
      {"main", loading_page, message(6, "plugin:notes|trips"),
       bridge_error_script(6,
                           "command failed: [json.exception.out_of_range.403] key 'missing' "
                           "not found")},
      {"main", loading_page, message(7, "plugin:notes|fails"),
       bridge_error_script(7, "no such note")},
  };
  auto [answers, errors] = run(calls, context_with(std::move(grants)));
  std::vector<std::string> expected;
  for (const Call& call : calls)
    expected.push_back(call.reply);
  EXPECT_THAT(answers, ElementsAreArray(expected));
  // Refusals, errors and the caught exception all go back to the page and leave standard error
  // empty; the calls here carry the right key and are well formed.
  EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace vantorelle::testing
