#include "framework/gtk/navigation/web_extension/page_gate.h"

#include <gio/gunixfdlist.h>
#include <gio/gunixinputstream.h>
#include <glib-unix.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/gtk/navigation/gate_protocol.h"
#include "framework/gtk/navigation/request_screen.h"

namespace vantorelle::framework::gtk::navigation {
namespace {

constexpr const char* kPageGateKey = "vantorelle-navigation-page-gate";

// Only a fail-safe for a view that stopped answering: the request is then refused. A verdict
// normally comes within one turn of the UI's main loop.
constexpr gint64 kVerdictPatienceMicroseconds = 60 * G_USEC_PER_SEC;

// Stops the main frame's "about:" load. Writing the page's own entry again (same address, same
// state) makes WebKit report the page's address anew, so a later start of the same "about:" page
// is seen as a change again.
constexpr const char* kStopAboutLoad =
    "window.stop();"
    "try { history.replaceState(history.state, '', location.href); } catch (e) {}";

struct PageGate {
  std::uint64_t token = 0;
  std::uint64_t sequence = 0;
  int verdict_fd = -1;
  GInputStream* verdicts = nullptr;  // owns verdict_fd
  WebKitScriptWorld* world = nullptr;
  std::string page_uri;

  PageGate() = default;
  PageGate(const PageGate&) = delete;
  PageGate& operator=(const PageGate&) = delete;
  ~PageGate() {
    if (verdicts != nullptr)
      g_object_unref(verdicts);
  }
};

std::string text_or_empty(const gchar* text) {
  return text != nullptr ? text : "";
}

std::uint64_t random_token() {
  return (static_cast<std::uint64_t>(g_random_int()) << 32) | g_random_int();
}

// Reads verdicts until the one for `sequence` (a late answer to an earlier, abandoned request is
// skipped). Refuses when the view closed its end or does not answer at all.
bool wait_for_verdict(const PageGate& gate, std::uint64_t sequence) {
  const gint64 deadline = g_get_monotonic_time() + kVerdictPatienceMicroseconds;
  for (;;) {
    const gint64 left = deadline - g_get_monotonic_time();
    if (left <= 0)
      return false;
    GPollFD ready{gate.verdict_fd, static_cast<gushort>(G_IO_IN | G_IO_HUP | G_IO_ERR), 0};
    const int polled = g_poll(&ready, 1, static_cast<gint>(left / 1000) + 1);
    if (polled < 0 && errno == EINTR)
      continue;
    if (polled <= 0)
      return false;
    VerdictRecord record{};
    gsize got = 0;
    if (!g_input_stream_read_all(gate.verdicts, record.data(), record.size(), &got, nullptr,
                                 nullptr) ||
        got != record.size()) {
      return false;
    }
    const Verdict verdict = decode_verdict(record);
    if (verdict.sequence == sequence)
      return verdict.allow;
  }
}

// Tells the view that a load waits, and waits for its verdict. The web process stands still
// meanwhile: nothing of the load has left it yet.
bool ask_view(WebKitWebPage* page, PageGate& gate, GateKind kind, const std::string& uri,
              const std::string& source) {
  const std::uint64_t sequence = ++gate.sequence;
  const std::string kind_name(gate_kind_name(kind));
  WebKitUserMessage* message = webkit_user_message_new(
      std::string(kGateMessage).c_str(),
      g_variant_new(std::string(kGateMessageFormat).c_str(), gate.token, sequence,
                    kind_name.c_str(), uri.c_str(), source.c_str()));
  webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
  return wait_for_verdict(gate, sequence);
}

// An empty address makes the load fail without a page and leaves the current page in place.
// (Cancelling through the signal's return value instead makes WebKit commit an empty document in
// the main frame.)
void refuse(WebKitURIRequest* request) {
  webkit_uri_request_set_uri(request, "");
}

std::string header(WebKitURIRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  return headers != nullptr ? text_or_empty(soup_message_headers_get_one(headers, name)) : "";
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected_response, gpointer data) {
  auto& gate = *static_cast<PageGate*>(data);
  try {
    const std::string uri = text_or_empty(webkit_uri_request_get_uri(request));
    const std::string source = redirected_response != nullptr
                                   ? text_or_empty(webkit_uri_response_get_uri(redirected_response))
                                   : "";
    const std::string page_uri = text_or_empty(webkit_web_page_get_uri(page));
    const std::string accept = header(request, "Accept");
    const std::string fetch_dest = header(request, "Sec-Fetch-Dest");
    if (!may_load_main_document({uri, source, page_uri, accept, fetch_dest}))
      return FALSE;
    const GateKind kind =
        redirected_response != nullptr ? GateKind::Redirect : GateKind::FirstRequest;
    if (!ask_view(page, gate, kind, uri, source))
      refuse(request);
  } catch (...) {
    refuse(request);
  }
  return FALSE;
}

WebKitFrame* main_frame(WebKitWebPage* page) {
  // Deprecated for site isolation, where the main frame may live in another process; with one web
  // process per page, as here, it is the page's own main frame.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return webkit_web_page_get_main_frame(page);
#pragma GCC diagnostic pop
}

void stop_about_load(WebKitWebPage* page, const PageGate& gate) {
  WebKitFrame* frame = main_frame(page);
  if (frame == nullptr)
    return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, gate.world);
  JSCValue* result = jsc_context_evaluate(context, kStopAboutLoad, -1);
  if (result != nullptr)
    g_object_unref(result);
  g_object_unref(context);
}

// WebKit sets the page's address when the main frame starts a load; an "about:" page makes no
// request, so its start is the only point where it can be held back.
void on_page_uri(WebKitWebPage* page, GParamSpec*, gpointer data) {
  auto& gate = *static_cast<PageGate*>(data);
  try {
    const std::string uri = text_or_empty(webkit_web_page_get_uri(page));
    const std::string previous = std::move(gate.page_uri);
    gate.page_uri = uri;
    if (!is_about_uri(uri) || without_fragment(uri) == without_fragment(previous))
      return;  // not an "about:" page, or a move within the same one
    if (!ask_view(page, gate, GateKind::AboutPage, uri, ""))
      stop_about_load(page, gate);
  } catch (...) {
    stop_about_load(page, gate);
  }
}

bool open_channel(WebKitWebPage* page, PageGate& gate) {
  gint ends[2] = {-1, -1};
  if (!g_unix_open_pipe(ends, FD_CLOEXEC, nullptr))
    return false;
  gate.verdict_fd = ends[0];
  gate.verdicts = g_unix_input_stream_new(ends[0], TRUE);
  gate.token = random_token();
  GUnixFDList* handed = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the writing end
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      std::string(kChannelMessage).c_str(),
      g_variant_new(std::string(kChannelMessageFormat).c_str(), std::string(kProtocolTag).c_str(),
                    gate.token),
      handed);
  g_object_unref(handed);
  webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
  return true;
}

}  // namespace

void guard_page(WebKitWebPage* page, WebKitScriptWorld* world) {
  auto* gate = new PageGate();
  gate->world = world;
  if (!open_channel(page, *gate)) {
    delete gate;
    return;
  }
  g_object_set_data_full(G_OBJECT(page), kPageGateKey, gate,
                         [](gpointer data) { delete static_cast<PageGate*>(data); });
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), gate);
  g_signal_connect(page, "notify::uri", G_CALLBACK(on_page_uri), gate);
}

}  // namespace vantorelle::framework::gtk::navigation
