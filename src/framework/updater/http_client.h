#pragma once
// A small HTTP client over libcurl for the updater: one easy handle per request, GET only, http and
// https only (redirects too), certificate and host-name checks on, responses streamed to callbacks.
//
// Failure messages name the failing step and the address: "builder error for url (...)",
// "error sending request for url (...)", "error following redirect for url (...)",
// "request or response body error for url (...)". A callback's own failure is passed on as it is.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/core/result.h"

namespace vantorelle::framework::updater {

struct HttpHeader {
  std::string name;
  std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

bool has_header(const HttpHeaders& headers, std::string_view name);  // names compare case-blind

struct HttpClientOptions {
  std::string user_agent;
  std::optional<std::chrono::milliseconds> timeout;      // bounds the whole request, body included
  std::optional<std::chrono::milliseconds> stall_limit;  // no byte for this long fails the request
  std::optional<std::string> proxy;                      // none: no proxy, whatever the environment
  std::string extra_ca_file;  // trusted beside the system's authorities; empty for none
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
};

struct ResponseHead {
  long status = 0;
  std::optional<std::string> content_length;  // the raw header value, when there is one
};

struct ResponseHandlers {
  // Once, when the head of the final response is in. An error ends the request with that error;
  // false ends it quietly without reading the body.
  std::function<support::Result<bool>(const ResponseHead&)> on_head;
  // For every piece of the body as it arrives. An error ends the request with that error.
  std::function<support::Result<void>(std::span<const std::uint8_t>)> on_chunk;
};

struct HttpOutcome {
  std::optional<ResponseHead> head;  // present once the response's head was received
  std::optional<std::string> error;  // present when the request failed
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options) : options_(std::move(options)) {}

  // Sends GET to `url`. `head` tells whether a failure came before or after the response's head.
  HttpOutcome get(const std::string& url, const HttpHeaders& headers,
                  const ResponseHandlers& handlers) const;

 private:
  HttpClientOptions options_;
};

}  // namespace vantorelle::framework::updater
