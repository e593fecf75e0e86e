/*
 * Decides whether the requests a web page reports may go on, and writes each verdict to that
 * page's pipe. prepare_navigation_gate makes the context load the extension into its web
 * processes; attach_navigation_gate then gives a view its gate, before the view loads anything.
 * Resource signals keep the ledger current, a channel message brings a page's pipe, and a gate
 * message makes the ledger name the request's owner. Only main-frame requests reach the hook. The
 * view owns the gate and handlers hold weak references, so a handler that runs after the gate is
 * gone does nothing.
 */
#include "framework/gtk/navigation/navigation_gate.h"

#include <gio/gunixfdlist.h>
#include <gio/gunixoutputstream.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "framework/gtk/navigation/gate_protocol.h"
#include "framework/gtk/navigation/resource_ledger.h"

namespace vantorelle::framework::gtk {
namespace {

namespace nav = navigation;

constexpr const char* kGateKey = "vantorelle-navigation-gate";

// Shared by the handlers of one view. Each stream in `channels` is one owned reference, released
// by drop_channels; copying is deleted because two copies would release the same references twice.
struct ViewGate {
  TopLevelQuestion ask;
  nav::ResourceLedger ledger;
  // Verdict pipes by channel token, one per web page the view has had.
  std::map<std::uint64_t, GOutputStream*> channels;

  ViewGate() = default;
  ViewGate(const ViewGate&) = delete;
  ViewGate& operator=(const ViewGate&) = delete;
  ~ViewGate() { drop_channels(); }

  void drop_channels() {
    for (auto& [token, stream] : channels)
      g_object_unref(stream);
    channels.clear();
  }
};

using GateRef = std::weak_ptr<ViewGate>;

// What a handler on one of the view's resources holds.
struct ResourceWatch {
  GateRef gate;
  nav::ResourceLedger::ResourceId id;
};

// Returns null for a view that attach_navigation_gate has not been called on.
std::shared_ptr<ViewGate> gate_of(WebKitWebView* view) {
  auto* holder =
      static_cast<std::shared_ptr<ViewGate>*>(g_object_get_data(G_OBJECT(view), kGateKey));
  return holder != nullptr ? *holder : nullptr;
}

// The caller keeps the returned pointer while it works, so the gate outlives a hook that closes
// the view.
std::shared_ptr<ViewGate> lock(gpointer data) {
  return static_cast<GateRef*>(data)->lock();
}

void free_gate_ref(gpointer data, GClosure*) {
  delete static_cast<GateRef*>(data);
}

void free_watch(gpointer data, GClosure*) {
  delete static_cast<ResourceWatch*>(data);
}

// Runs when the resource object goes away: its load is over for the ledger too, even when it never
// reported finishing or failing.
void end_watch(gpointer data, GClosure*) {
  auto* watch = static_cast<ResourceWatch*>(data);
  if (auto gate = watch->gate.lock())
    gate->ledger.ended(watch->id);
  delete watch;
}

std::string text_or_empty(const gchar* text) {
  return text != nullptr ? text : "";
}

// Runs when the resource's address changes, as after a redirect, so that the ledger knows it under
// the new one.
void on_resource_moved(WebKitWebResource* resource, GParamSpec*, gpointer data) {
  auto* watch = static_cast<ResourceWatch*>(data);
  if (auto gate = watch->gate.lock())
    gate->ledger.moved(watch->id, text_or_empty(webkit_web_resource_get_uri(resource)));
}

// May be followed by end_watch for the same resource, so the ledger can be told of one end more
// than once.
void on_resource_finished(WebKitWebResource*, gpointer data) {
  auto* watch = static_cast<ResourceWatch*>(data);
  if (auto gate = watch->gate.lock())
    gate->ledger.ended(watch->id);
}

void on_resource_failed(WebKitWebResource*, GError*, gpointer data) {
  on_resource_finished(nullptr, data);
}

void on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource,
                              WebKitURIRequest* request, gpointer data) {
  auto gate = lock(data);
  if (!gate)
    return;
  // The object's address serves as its id and is unique only while the object lives. end_watch
  // reports the end before the memory can be used for another resource.
  const auto id =
      static_cast<nav::ResourceLedger::ResourceId>(reinterpret_cast<std::uintptr_t>(resource));
  // WebKit has already made the main frame's document load the view's main resource here.
  const bool main_resource = resource == webkit_web_view_get_main_resource(view);
  gate->ledger.started(id, text_or_empty(webkit_uri_request_get_uri(request)), main_resource);
  // Each connection gets a watch of its own, because each closure frees its data when it goes.
  // Only the "finished" one uses end_watch, so the object's end is reported from a single place.
  g_signal_connect_data(resource, "notify::uri", G_CALLBACK(on_resource_moved),
                        new ResourceWatch{gate, id}, free_watch, G_CONNECT_DEFAULT);
  g_signal_connect_data(resource, "failed", G_CALLBACK(on_resource_failed),
                        new ResourceWatch{gate, id}, free_watch, G_CONNECT_DEFAULT);
  g_signal_connect_data(resource, "finished", G_CALLBACK(on_resource_finished),
                        new ResourceWatch{gate, id}, end_watch, G_CONNECT_DEFAULT);
}

void take_channel(ViewGate& gate, WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* descriptors = webkit_user_message_get_fd_list(message);
  // The type is checked before unpacking, since g_variant_get requires a matching format. A
  // message of another shape, or without exactly one descriptor, is dropped and opens no channel.
  if (parameters == nullptr || descriptors == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(nav::kChannelMessageFormat.data())) ||
      g_unix_fd_list_get_length(descriptors) != 1) {
    return;
  }
  const gchar* tag = nullptr;
  guint64 token = 0;
  g_variant_get(parameters, "(&st)", &tag, &token);
  if (tag == nullptr || std::string_view(tag) != nav::kProtocolTag)
    return;
  // The list hands out a duplicate of the descriptor, which belongs to this function; the stream
  // made below takes it over and closes it when the last reference goes.
  const int descriptor = g_unix_fd_list_get(descriptors, 0, nullptr);
  if (descriptor < 0)
    return;
  GOutputStream* stream = g_unix_output_stream_new(descriptor, TRUE);
  // A token seen before keeps its entry but gets the new stream, and the old stream's reference is
  // released.
  auto [it, inserted] = gate.channels.try_emplace(token, stream);
  if (!inserted) {
    g_object_unref(it->second);
    it->second = stream;
  }
}

bool ask_hook(const ViewGate& gate, const std::string& uri) {
  // A gate without a hook lets top-level loads through.
  if (!gate.ask)
    return true;
  try {
    return gate.ask(uri);
  } catch (...) {
    return false;  // nothing unwinds through the toolkit; a failing hook refuses
  }
}

// Finds the owner of the request first and lets that decide. An image the ledger assigns to
// another frame goes on without a question; a document it assigns to the main frame waits for the
// hook's answer; a request it cannot place is refused.
bool verdict_for(ViewGate& gate, nav::GateKind kind, const std::string& uri,
                 std::string_view source) {
  nav::RequestOwner owner = nav::RequestOwner::Unknown;
  switch (kind) {
    case nav::GateKind::FirstRequest:
      owner = gate.ledger.first_request(uri);
      break;
    case nav::GateKind::Redirect:
      // A redirect is looked up by the address it came from, as the new address alone does not
      // tell which load it continues.
      owner = gate.ledger.redirect(source, uri);
      break;
    case nav::GateKind::AboutPage:
      owner = nav::RequestOwner::MainFrame;  // only the main frame's start is reported
      break;
  }
  switch (owner) {
    case nav::RequestOwner::MainFrame:
      return ask_hook(gate, uri);
    case nav::RequestOwner::OtherFrame:
      return true;  // a sub-frame or sub-resource load goes on as the engine would have it
    case nav::RequestOwner::Unknown:
      break;
  }
  return false;
}

// Answers one waiting request. A malformed message or an unknown token gets no record at all,
// while a well-formed message with an unknown kind gets a written refusal.
void answer_gate(const std::shared_ptr<ViewGate>& gate, WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(nav::kGateMessageFormat.data()))) {
    return;
  }
  guint64 token = 0;
  guint64 sequence = 0;
  const gchar* kind_name = nullptr;
  const gchar* uri = nullptr;
  const gchar* source = nullptr;
  // The three texts point into `parameters` and are not freed here; they are valid as long as the
  // message is.
  g_variant_get(parameters, "(tt&s&s&s)", &token, &sequence, &kind_name, &uri, &source);
  auto channel = gate->channels.find(token);
  if (channel == gate->channels.end())
    return;  // the page refuses on its own when no verdict comes
  // The hook may close the view; the stream stays alive until the verdict is written.
  GOutputStream* stream = G_OUTPUT_STREAM(g_object_ref(channel->second));
  const std::optional<nav::GateKind> kind = nav::parse_gate_kind(kind_name);
  // An unknown kind stops the expression at its first half, so neither the ledger nor the hook is
  // asked.
  const bool allow = kind.has_value() && verdict_for(*gate, *kind, uri, source);
  // The sequence number goes back unchanged, so the page can match the verdict to its request:
  // number 5, allowed, becomes 5, seven zeros and 1.
  const nav::VerdictRecord record = nav::encode_verdict({sequence, allow});
  if (!g_output_stream_write_all(stream, record.data(), record.size(), nullptr, nullptr, nullptr)) {
    gate->channels.erase(token);
    g_object_unref(stream);  // the map's reference
  }
  g_object_unref(stream);
}

// FALSE leaves messages with other names to other handlers. The gate's own two count as handled
// even when the gate is gone or their content is rejected.
gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  const std::string_view name = webkit_user_message_get_name(message);
  if (name != nav::kChannelMessage && name != nav::kGateMessage)
    return FALSE;
  if (auto gate = lock(data)) {
    if (name == nav::kChannelMessage)
      take_channel(*gate, message);
    else
      answer_gate(gate, message);
  }
  return TRUE;
}

// TRUE tells WebKit that the failure is handled, which suppresses its error page; other failures
// keep the default treatment.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError*, gpointer) {
  // The refused load ends without a trace: no error page, the old page stays.
  return is_gate_refusal(failing_uri) ? TRUE : FALSE;
}

// The pages and their pipes died with the process. With no channel left, answer_navigation_action
// refuses until a new page has announced one.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  if (auto gate = lock(data)) {
    gate->ledger.clear();
    gate->drop_channels();
  }
}

void connect_view(WebKitWebView* view, const char* signal, GCallback handler,
                  const std::shared_ptr<ViewGate>& gate) {
  g_signal_connect_data(view, signal, handler, new GateRef(gate), free_gate_ref, G_CONNECT_DEFAULT);
}

// Runs when the context is about to start web processes, the moment at which WebKit takes the
// extension folder and the data for the extension. The tag travels as that data.
void prepare_web_process(WebKitWebContext* context, gpointer data) {
  const auto* folder = static_cast<const std::string*>(data);
  webkit_web_context_set_web_extensions_directory(context, folder->c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new_string(nav::kProtocolTag.data()));
}

}  // namespace

support::Result<void> prepare_navigation_gate(WebKitWebContext* context,
                                              const std::filesystem::path& folder) {
  const std::filesystem::path module = folder / VANTORELLE_NAVIGATION_EXTENSION_FILE;
  std::error_code error;
  // The overload with an error code does not throw, so a file that is absent and one that cannot
  // be examined end in the same error. Checking here turns a missing extension into a startup
  // failure; later it would show only as views that refuse to navigate.
  if (!std::filesystem::is_regular_file(module, error)) {
    return support::Error{"the navigation extension is missing: " + module.string()};
  }
  // The handler runs after this function has returned, so it needs its own copy of the folder,
  // freed with the connection.
  auto* kept = new std::string(folder.string());
  g_signal_connect_data(
      context, "initialize-web-extensions", G_CALLBACK(prepare_web_process), kept,
      [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, G_CONNECT_DEFAULT);
  return {};
}

void attach_navigation_gate(WebKitWebView* view, TopLevelQuestion ask) {
  auto gate = std::make_shared<ViewGate>();
  gate->ask = std::move(ask);
  // This is the lasting strong reference: the local one ends with the function, and the gate goes
  // when the view drops its data.
  g_object_set_data_full(
      G_OBJECT(view), kGateKey, new std::shared_ptr<ViewGate>(gate),
      [](gpointer data) { delete static_cast<std::shared_ptr<ViewGate>*>(data); });
  // A page restored from the back-forward cache makes no request the gate could hold back.
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view), FALSE);
  // Connected before the first load, because the ledger has to hear of a resource before its
  // request can be assigned to a frame.
  connect_view(view, "resource-load-started", G_CALLBACK(on_resource_load_started), gate);
  connect_view(view, "user-message-received", G_CALLBACK(on_user_message), gate);
  connect_view(view, "load-failed", G_CALLBACK(on_load_failed), gate);
  connect_view(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), gate);
}

// Settles WebKit's policy question without asking the hook. Using the decision only lets the load
// begin; its first request then waits for the real verdict. The result tells whether the load may
// begin.
bool answer_navigation_action(WebKitWebView* view, WebKitPolicyDecision* decision) {
  auto gate = gate_of(view);
  // A web page announces its channel before it loads anything; without one, nothing would hold
  // back a top-level load.
  if (!gate || gate->channels.empty()) {
    webkit_policy_decision_ignore(decision);
    return false;
  }
  webkit_policy_decision_use(decision);
  return true;
}

// A failure reported without an address, null or empty, counts as the gate's own refusal; one that
// names an address is an ordinary failure.
bool is_gate_refusal(const gchar* failing_uri) {
  return failing_uri == nullptr || *failing_uri == '\0';
}

}  // namespace vantorelle::framework::gtk
