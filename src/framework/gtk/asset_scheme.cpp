/*
 * Answers WebKit's requests for the asset scheme from the protocol's serve function. Registration
 * hands a heap copy of the protocol to the web context, and each request gets it back as user
 * data. A request that does not parse, names another host or finds no page ends in the same
 * not-found error; otherwise the page bytes go out as a stream with status 200.
 */
#include "framework/gtk/asset_scheme.h"

#include <memory>
#include <string>

namespace vantorelle::framework::gtk {
namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such built-in page");
  webkit_uri_scheme_request_finish_error(request, error);
  // The error still belongs to this function after the call, so it is freed here.
  g_error_free(error);
}

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* protocol = static_cast<const AssetProtocol*>(data);
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) {
    finish_not_found(request);
    return;
  }
  const char* host = g_uri_get_host(parsed);
  // Host and path point into the parsed URI, so the path is copied and the host compared before
  // the unref. Parsing also decodes escapes: "/my%20page.html" is served as "/my page.html".
  std::string path = g_uri_get_path(parsed);
  const bool our_host = host != nullptr && protocol->host == host;
  g_uri_unref(parsed);
  if (!our_host) {
    finish_not_found(request);
    return;
  }
  if (path.empty())
    path = "/";
  std::optional<AssetResponse> answer = protocol->serve(path);
  if (!answer) {
    finish_not_found(request);
    return;
  }
  // The bytes move to the heap because WebKit may read them after this function returns. GBytes
  // points at them without copying and deletes the vector when its last reference goes.
  auto* body = new std::vector<std::uint8_t>(std::move(answer->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, answer->mime_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop only the local references; the request, response and stream hold what they still
  // need.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, AssetProtocol protocol) {
  // The context keeps this pointer for its requests and frees it through the destroy callback.
  auto* owned = new AssetProtocol(std::move(protocol));
  webkit_web_context_register_uri_scheme(
      context, owned->scheme.c_str(), serve_request, owned,
      [](gpointer data) { delete static_cast<AssetProtocol*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // A secure scheme keeps its content from counting as mixed content in secure pages.
  webkit_security_manager_register_uri_scheme_as_secure(security, owned->scheme.c_str());
}

}  // namespace vantorelle::framework::gtk
