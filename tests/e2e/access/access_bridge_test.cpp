// The real program under Xvfb: the loading page calls commands through the page-to-host bridge,
// the grants decide, the key stays in the bridge's world, and the service's page gets nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "probe_client.h"
#include "program_run.h"
#include "staged_install.h"
#include "x_session.h"

namespace vantorelle::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// The key the test executable uses when asked through its fault switch.
const std::string known_key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string keyless_line =
    "vantorelle: a page called a command without the invocation key; the call was dropped\n";
const std::string loading_page = "\"app://app.invalid/index.html\"";

// JSON text of `text` as the probe answers a string.
std::string json_text(const std::string& text) {
  return nlohmann::json(text).dump();
}

class AccessBridgeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { become_subreaper(); }

  ProgramRun start(std::map<std::string, std::string> extra = {}) {
    auto environment = x.environment();
    environment["VANTORELLE_TEST_PROBE"] = socket;
    environment["FIXTURE_LOG"] = install.log_file().string();
    environment["FIXTURE_MODE"] = "silent";
    for (auto& [name, value] : extra)
      environment[name] = value;
    return ProgramRun({{install.program().string()}, environment, {}, {}});
  }

  // Waits for the loading page and makes it record every reply by the call's id.
  void on_loading_page(ProgramRun& program) {
    ASSERT_EQ(probe_until(socket, "location.href", loading_page, 20s), loading_page)
        << program.standard_error();
    ASSERT_EQ(probe_until(socket, "document.readyState", "\"complete\"", 10s), "\"complete\"");
    ASSERT_EQ(probe(socket,
                    "window.replies = {}, addEventListener('vantorelle:reply', (e) => {"
                    " const r = JSON.parse(e.detail); window.replies[r.id] = r; }), 1"),
              "1");
  }

  // Calls `command` from the page world as page id `id`; gives the reply as JSON text.
  std::string call_from_page(const std::string& id, const std::string& command,
                             const std::string& args = "{}") {
    std::string call = nlohmann::json{{"id", id}, {"cmd", command}}.dump();
    call.insert(call.size() - 1, ",\"args\":" + args);
    probe(socket, "dispatchEvent(new CustomEvent('vantorelle:invoke', {detail: " + json_text(call) +
                      "})), 1");
    std::string reply = "JSON.stringify(window.replies[" + json_text(id) + "] || null)";
    for (int i = 0; i < 100; ++i) {
      auto answer = probe(socket, reply);
      if (answer && *answer != json_text("null"))
        return nlohmann::json::parse(*answer).get<std::string>();
      std::this_thread::sleep_for(50ms);
    }
    return "no reply";
  }

  XSession x;
  StagedInstall install{false};
  std::string socket = "/tmp/vantorelle-probe-" + std::to_string(::getpid()) + "-access";
};

TEST_F(AccessBridgeTest, TheLoadingPageCallsGrantedCommandsAndIsRefusedTheOthers) {
  ProgramRun program = start();
  ASSERT_NO_FATAL_FAILURE(on_loading_page(program));
  struct Case {
    std::string command;
    std::string reply;  // without the id
  };
  const Case cases[] = {
      {"plugin:app|version", R"("ok":true,"value":"0.2.51")"},
      {"plugin:app|name", R"("ok":true,"value":"Vantorelle")"},
      {"plugin:app|identifier", R"("ok":true,"value":"com.kestrimo.vantorelle")"},
      {"plugin:window|title", R"("ok":true,"value":"Vantorelle")"},
      {"plugin:window|is_visible", R"("ok":true,"value":true)"},
      {"plugin:window|set_title",
       R"("ok":false,"error":"Command plugin:window|set_title not allowed by ACL")"},
      {"plugin:updater|check",
       R"("ok":false,"error":"Command plugin:updater|check not allowed by ACL")"},
      {"plugin:window|start_dragging",
       R"("ok":false,"error":"Command plugin:window|start_dragging not allowed by ACL")"},
      // Granted, but the framework has no such plug-in or command.
      {"plugin:event|listen", R"("ok":false,"error":"plugin event not found")"},
      {"plugin:window|theme", R"("ok":false,"error":"Command theme not found")"},
      {"version", R"("ok":false,"error":"Command version not found")"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string id = "call-" + std::to_string(++n);
    EXPECT_EQ(call_from_page(id, c.command), "{\"id\":\"" + id + "\"," + c.reply + "}");
  }
  EXPECT_THAT(program.standard_error(), ::testing::Not(HasSubstr("vantorelle: a page")));
}

TEST_F(AccessBridgeTest, ACallWithoutTheKeyIsDroppedWithOneDiagnosticLine) {
  ProgramRun program = start();
  ASSERT_NO_FATAL_FAILURE(on_loading_page(program));
  // Only the bridge's own world can post to its handler; a message there without the key, and one
  // with a key that is not this process's, are dropped.
  for (const std::string& message :
       {std::string(R"({"id":1,"cmd":"plugin:app|version","args":{}})"),
        R"({"key":")" + known_key + R"(","id":2,"cmd":"plugin:app|version","args":{}})"}) {
    SCOPED_TRACE(message);
    std::size_t before = 0;
    for (auto at = program.standard_error().find(keyless_line); at != std::string::npos;
         at = program.standard_error().find(keyless_line, at + 1)) {
      ++before;
    }
    ASSERT_EQ(probe(socket, "bridge-world:webkit.messageHandlers.vantorelleBridge.postMessage(" +
                                json_text(message) + "), 1"),
              "1");
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) {
      std::size_t count = 0;
      std::string text = program.standard_error();
      for (auto at = text.find(keyless_line); at != std::string::npos;
           at = text.find(keyless_line, at + 1)) {
        ++count;
      }
      seen = count == before + 1;
      if (!seen)
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(seen) << program.standard_error();
  }
}

TEST_F(AccessBridgeTest, APageWorldScriptCannotReachTheKeyOrTheHandler) {
  ProgramRun program = start({{"VANTORELLE_TEST_FAULTS", "known-invocation-key"}});
  ASSERT_NO_FATAL_FAILURE(on_loading_page(program));
  // The bridge works, and none of what the page world can see holds the key.
  ASSERT_EQ(call_from_page("v", "plugin:app|version"), R"({"id":"v","ok":true,"value":"0.2.51"})");
  const std::string search =
      "(() => { const key = " + json_text(known_key) +
      "; const found = [];"
      " for (const name of Object.getOwnPropertyNames(window)) {"
      "   let value; try { value = window[name]; } catch (e) { continue; }"
      "   try { if (JSON.stringify(value).includes(key)) found.push(name); } catch (e) {}"
      "   if (typeof value === 'function' && String(value).includes(key)) found.push(name); }"
      " if (document.documentElement.outerHTML.includes(key)) found.push('document');"
      " if (JSON.stringify(window.replies).includes(key)) found.push('replies');"
      " const handlers = window.webkit && window.webkit.messageHandlers;"
      " return JSON.stringify({ found: found,"
      "   handler: typeof (handlers && handlers.vantorelleBridge),"
      "   settle: typeof window.__vantorelleSettle }); })()";
  EXPECT_EQ(probe(socket, search),
            json_text(R"({"found":[],"handler":"undefined","settle":"undefined"})"));
  // The bridge's world has both (so the search above looks in the right place).
  EXPECT_EQ(probe(socket,
                  "bridge-world:typeof webkit.messageHandlers.vantorelleBridge.postMessage + ' ' +"
                  " typeof globalThis.__vantorelleSettle"),
            json_text("function function"));
}

TEST_F(AccessBridgeTest, TheServicesPageHasNoBridgeAndACallFromItIsRefusedByTheGrants) {
  ProgramRun program =
      start({{"VANTORELLE_TEST_FAULTS", "known-invocation-key"}, {"FIXTURE_MODE", "serve"}});
  ASSERT_TRUE(install.wait_for_events("url", 1, 20000)) << program.standard_error();
  std::string url = install.events_named("url").back()["url"];
  ASSERT_EQ(probe_until(socket, "location.href", json_text(url), 20s), json_text(url));
  ASSERT_EQ(probe_until(socket, "document.getElementById('ready') !== null", "true", 10s), "true");

  // No bridge script in the service's page: its isolated world is empty, its page world has no
  // handler.
  EXPECT_EQ(probe(socket, "bridge-world:typeof globalThis.__vantorelleSettle"),
            json_text("undefined"));
  EXPECT_EQ(probe(socket,
                  "typeof (window.webkit && window.webkit.messageHandlers &&"
                  " window.webkit.messageHandlers.vantorelleBridge)"),
            json_text("undefined"));

  // Even a call that holds the key and comes through the handler is remote for the grants: the host
  // goes by the web view's address.
  const std::string message = nlohmann::json{
      {"key", known_key},
      {"id", 7},
      {"cmd", "plugin:app|version"},
      {"args",
       nlohmann::json::object()}}.dump();
  ASSERT_EQ(probe(socket,
                  "bridge-world:globalThis.__vantorelleSettle = (id, ok, value) => {"
                  " globalThis.got = JSON.stringify({ id: id, ok: ok, value: value }); },"
                  " webkit.messageHandlers.vantorelleBridge.postMessage(" +
                      json_text(message) + "), 1"),
            "1");
  const std::string refused =
      json_text(R"({"id":7,"ok":false,"value":"Command plugin:app|version not allowed by ACL"})");
  EXPECT_EQ(probe_until(socket, "bridge-world:globalThis.got || null", refused, 10s), refused)
      << program.standard_error();
}

}  // namespace
}  // namespace vantorelle::testing
