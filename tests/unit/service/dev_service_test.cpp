// The development core service, run for real: node dist/bin/vantorelle.cjs app --port 0
// --exit-with-parent, driven through its pipes and its HTTP endpoints.

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/line_reader.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "support/json/service_line.h"
#include "temp_folder.h"

namespace vantorelle::platform {
namespace {

using ::vantorelle::testing::TempFolder;

struct HttpReply {
  long status = 0;
  std::string body;
};

// libcurl may hand over one reply in several pieces, so each call appends. Returning any other
// number than the bytes received makes libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Sends one blocking request. A transport error is recorded as a test failure but the reply is
// still returned, with status 0 if no response arrived. An empty header list adds none of its own.
HttpReply http(const std::string& method, const std::string& url, const std::string& body = "",
               const std::vector<std::string>& headers = {"content-type: application/json"}) {
  HttpReply reply;
  CURL* curl = curl_easy_init();
  curl_slist* list = nullptr;
  for (const auto& header : headers)
    list = curl_slist_append(list, header.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  // CURLOPT_CUSTOMREQUEST changes just the method word; the body comes from this option. Without
  // an explicit size libcurl measures it up to the first zero byte.
  if (method == "POST")
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
  // libcurl keeps the pointer and does not copy the list, so it is freed after the transfer. A
  // header given here replaces libcurl's own of that name, which lets a test send a foreign host.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);  // a hung service fails the test, never hangs it
  const auto rc = curl_easy_perform(curl);
  EXPECT_EQ(rc, CURLE_OK) << method << " " << url << ": " << curl_easy_strerror(rc);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return reply;
}

// The service, started with PATH set to `path` (where it looks for xdg-open).
class DevService {
 public:
  explicit DevService(const std::string& path) {
    // Resolved while PATH still has its real value, because the launch below runs with a PATH that
    // need not contain node.
    auto node = find_program("node", search_places_of_this_process());
    EXPECT_TRUE(node.ok()) << "node is needed for this test";
    // Copied, since the pointer from getenv may no longer hold after setenv. PATH has to go back
    // before returning, as later tests in this process look up node again.
    const std::string saved = std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);
    auto launched = launch_process(
        node.ok() ? *node : "node",
        {"--no-warnings", VANTORELLE_SERVICE_SCRIPT, "app", "--port", "0", "--exit-with-parent"});
    ::setenv("PATH", saved.c_str(), 1);
    // A constructor cannot use the fatal ASSERT macros, so a failed launch is recorded and both
    // readers stay empty. output_line() and error_line() then return nothing instead of touching a
    // pipe that does not exist.
    if (!launched.ok()) {
      ADD_FAILURE() << launched.message();
      return;
    }
    process_ = std::move(launched->process);
    input_ = std::move(launched->stdin_write);
    output_.emplace(std::move(launched->stdout_read));
    errors_.emplace(std::move(launched->stderr_read));
  }
  ~DevService() {
    // A test that leaves early through an ASSERT still ends its service here. The members, input
    // pipe included, are destroyed after this body, so waiting without terminating first could
    // block on a service that still has its input.
    if (process_.id() > 0) {
      (void)process_.terminate();
      (void)process_.wait();
    }
  }
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;

  std::optional<Line> output_line() { return output_ ? output_->next() : std::nullopt; }
  std::optional<Line> error_line() { return errors_ ? errors_->next() : std::nullopt; }
  PipeEnd& input() { return input_; }
  Process& process() { return process_; }

 private:
  Process process_;
  PipeEnd input_;
  std::optional<LineReader> output_;
  std::optional<LineReader> errors_;
};

// The address the service announces in its first line.
std::string announced_url(DevService& service) {
  auto line = service.output_line();
  if (!line) {
    ADD_FAILURE() << "no address line";
    return "";
  }
  EXPECT_TRUE(line->valid_utf8);
  auto value = support::json::parse_service_line(line->bytes);
  // The order matters: operator[] throws on a JSON value such as an array, and on a non-const
  // object it would insert an absent key.
  if (!value || !value->is_object() || !value->contains("url") || !(*value)["url"].is_string()) {
    ADD_FAILURE() << "not an address line: " << line->bytes;
    return "";
  }
  return (*value)["url"].get<std::string>();
}

// The link is pasted in without JSON escaping, so it must hold no quotes or backslashes. A link
// that does goes through nlohmann::json, as in the xdg-open test.
std::string open_url_body(const std::string& url) {
  return R"({"url":")" + url + R"("})";
}

TEST(DevService, AnnouncesServesAndEndsWithItsInput) {
  ignore_sigpipe();
  DevService service("/nonexistent");
  const auto url = announced_url(service);
  // rfind with position 0 tests for a prefix. It also guards the next line: url is empty when no
  // address was read, and back() needs a character.
  ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
  ASSERT_EQ(url.back(), '/');
  // Port 0 asks the system to pick a free port, so the announced address must carry the port
  // really bound.
  EXPECT_NE(url, "http://127.0.0.1:0/");

  const auto page = http("GET", url, "", {});
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("https://example.org/"), std::string::npos) << "an outside link";
  EXPECT_NE(page.body.find("/api/update/check"), std::string::npos);
  EXPECT_NE(page.body.find("/api/update/install"), std::string::npos);
  EXPECT_EQ(http("GET", url + "missing", "", {}).status, 404);

  // The page's buttons: each request becomes one line for the shell.
  EXPECT_EQ(http("POST", url + "api/update/check", "{}").status, 204);
  EXPECT_EQ(http("POST", url + "api/update/install", "{}").status, 204);
  // The two requests were sent one after the other, so their lines are expected in that order.
  auto check = service.output_line();
  auto install = service.output_line();
  ASSERT_TRUE(check && install);
  EXPECT_EQ(support::json::parse_service_line(check->bytes), nlohmann::json({{"update", "check"}}));
  EXPECT_EQ(support::json::parse_service_line(install->bytes),
            nlohmann::json({{"update", "install"}}));

  // A status line from the shell shows in the page's data once the service has read it.
  ASSERT_TRUE(write_line(service.input(), "not json").ok());
  ASSERT_TRUE(
      write_line(service.input(), R"({"update":{"error":"a \"b\"\n","phase":"error"}})").ok());
  nlohmann::json updates;
  // The service reads its input independently of its HTTP requests, so the status may not show at
  // once. The pauses add up to at most 600 × 50 ms = 30 s; if the status never shows, the
  // comparison below fails.
  for (int attempt = 0; attempt < 600; ++attempt) {
    updates = nlohmann::json::parse(http("GET", url + "api/updates", "", {}).body);
    if (!updates["latest"].is_null())
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // JSON objects compare by content, so it does not matter that the shell sent the error before
  // the phase.
  EXPECT_EQ(updates["latest"], nlohmann::json({{"phase", "error"}, {"error", "a \"b\"\n"}}));
  // One entry for two input lines: the line that was not JSON left no trace and did not stop the
  // one after it from being read.
  EXPECT_EQ(updates["history"].size(), 1u);

  // Closing its input is what tells the service to end. The reads and the wait below rely on it.
  service.input().reset();
  EXPECT_FALSE(service.output_line().has_value()) << "its output ends with it";
  EXPECT_EQ(describe_wait_outcome(service.process().wait()), "exit code 0");
}

TEST(DevService, WithoutXdgOpenTheLinkGoesToStandardError) {
  ignore_sigpipe();
  // As the whole PATH, an empty folder guarantees that no xdg-open is found, even on a machine
  // that has one.
  TempFolder empty;
  DevService service(empty.path().string());
  const auto url = announced_url(service);
  EXPECT_EQ(http("POST", url + "api/open-url", open_url_body("https://example.org/a?b=c#d")).status,
            204);
  auto line = service.error_line();
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->bytes, "open this link in a browser: https://example.org/a?b=c#d");
}

TEST(DevService, RefusesWhatIsNotAWebLinkFromItsOwnPage) {
  ignore_sigpipe();
  TempFolder empty;
  DevService service(empty.path().string());
  const auto url = announced_url(service);
  const std::string origin = url.substr(0, url.size() - 1);
  struct Case {
    std::string body;
    std::vector<std::string> headers;
    long status;
  };
  // Each row breaks one thing. The 400 rows have good headers and a bad body; the 403 rows carry a
  // link that would be accepted, so the refusal comes from the headers. The last row shows that a
  // charset parameter and the page's own origin pass.
  const Case cases[] = {
      {open_url_body("file:///etc/passwd"), {"content-type: application/json"}, 400},
      {open_url_body("javascript:alert(1)"), {"content-type: application/json"}, 400},
      {open_url_body("not a url"), {"content-type: application/json"}, 400},
      {R"({"url":7})", {"content-type: application/json"}, 400},
      {"not json", {"content-type: application/json"}, 400},
      // Other sites can send plain text without asking; we answer only JSON requests.
      {open_url_body("https://example.org/"), {"content-type: text/plain"}, 403},
      {open_url_body("https://example.org/"),
       {"content-type: application/json", "origin: https://elsewhere.example"},
       403},
      {open_url_body("https://example.org/"),
       {"content-type: application/json", "host: rebound.example"},
       403},
      {open_url_body("https://example.org/ok"),
       {"content-type: application/json; charset=utf-8", "origin: " + origin},
       204},
  };
  for (const auto& c : cases)
    EXPECT_EQ(http("POST", url + "api/open-url", c.body, c.headers).status, c.status) << c.body;
  // Only the last, accepted link reached the hand-off.
  service.input().reset();
  // Reading to the end shows that no refused link was handed off. The loop ends because closing
  // the input ended the service and with it this pipe.
  std::vector<std::string> errors;
  while (auto line = service.error_line())
    errors.push_back(line->bytes);
  EXPECT_EQ(errors,
            std::vector<std::string>{"open this link in a browser: https://example.org/ok"});
}

TEST(DevService, HandsTheLinkToXdgOpenAsOneArgument) {
  ignore_sigpipe();
  TempFolder bin;
  const auto received = bin.path() / "received";
  // A named pipe makes both sides wait for each other: opening it to read blocks until the opener
  // opens it to write, and the reverse. No polling is needed.
  ASSERT_EQ(::mkfifo(received.c_str(), 0600), 0);
  bin.write("xdg-open",
                 "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + received.string() + "'\n", true);
  DevService service(bin.path().string());  // printf is built into sh
  const auto url = announced_url(service);
  // A space, a semicolon, a command substitution and both kinds of quotes: a shell would split or
  // run parts of this if the link passed through one.
  const std::string link = "https://example.org/two words;$(touch x)'\"?q=1#f";
  // The fake opener stays blocked until the pipe is opened below, so the service has to answer
  // without waiting for the opener to finish.
  EXPECT_EQ(http("POST", url + "api/open-url", nlohmann::json({{"url", link}}).dump()).status, 204);

  // Blocks until the fake opener has written what it got.
  LineReader reader(PipeEnd(::open(received.c_str(), O_RDONLY | O_CLOEXEC)));
  auto count = reader.next();
  auto argument = reader.next();
  ASSERT_TRUE(count && argument);
  EXPECT_EQ(count->bytes, "1");
  EXPECT_EQ(argument->bytes, "https://example.org/two%20words;$(touch%20x)'%22?q=1#f")
      << "the parsed link, as one argument";
}

}  // namespace
}  // namespace vantorelle::platform
