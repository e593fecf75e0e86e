#include "framework/updater/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace vantorelle::framework::updater {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 10;
constexpr long kReceiveBufferBytes = 256 * 1024;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_fetchable_scheme(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos)
    return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "http" || scheme == "https";
}

std::string describe_duration(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0)
    return std::to_string(d.count() / 1000) + " seconds";
  return std::to_string(d.count()) + " milliseconds";
}

// What one transfer shares with libcurl's callbacks.
struct Transfer {
  CURL* curl = nullptr;
  const ResponseHandlers* handlers = nullptr;
  std::optional<ResponseHead> head;
  std::optional<std::string> own_error;  // a handler's failure, or the stall
  bool stopped_quietly = false;
  bool final_head_complete = false;  // the head of a response that is not followed further
  std::optional<std::chrono::milliseconds> stall_limit;
  Clock::time_point last_byte = Clock::now();
  curl_off_t bytes_seen = 0;

  ResponseHead read_head() const {
    ResponseHead h;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &h.status);
    curl_header* length = nullptr;
    if (curl_easy_header(curl, "Content-Length", 0, CURLH_HEADER, -1, &length) == CURLHE_OK &&
        length != nullptr) {
      h.content_length = std::string(length->value);
    }
    return h;
  }

  // Hands the final response's head to the handler, once.
  bool deliver_head() {
    if (head)
      return true;
    head = read_head();
    if (!handlers->on_head)
      return true;
    auto go_on = handlers->on_head(*head);
    if (!go_on) {
      own_error = go_on.message();
      return false;
    }
    if (!*go_on) {
      stopped_quietly = true;
      return false;
    }
    return true;
  }
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  try {
    if (!t->deliver_head())
      return CURL_WRITEFUNC_ERROR;
    if (t->handlers->on_chunk) {
      auto taken = t->handlers->on_chunk(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data), length));
      if (!taken) {
        t->own_error = taken.message();
        return CURL_WRITEFUNC_ERROR;
      }
    }
  } catch (const std::exception& e) {
    // Nothing may unwind through libcurl; the failure ends the transfer instead.
    t->own_error = e.what();
    return CURL_WRITEFUNC_ERROR;
  } catch (...) {
    t->own_error = "unknown failure while receiving the body";
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

// Notes when the head of the final response has fully arrived, whether or not any body follows, so
// that a failure after it counts as the body's.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    t->final_head_complete = false;
  } else if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    curl_header* location = nullptr;
    const bool redirected =
        status >= 300 && status < 400 &&
        curl_easy_header(t->curl, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK;
    t->final_head_complete = status >= 200 && !redirected;
  }
  return size * count;
}

// libcurl calls this often (at least once a second) while it waits, so a stall is seen in time.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->stall_limit)
    return 0;
  const auto now = Clock::now();
  if (received != t->bytes_seen) {
    t->bytes_seen = received;
    t->last_byte = now;
    return 0;
  }
  if (now - t->last_byte >= *t->stall_limit) {
    t->own_error = "no data arrived for " + describe_duration(*t->stall_limit);
    return 1;
  }
  return 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

bool has_header(const HttpHeaders& headers, std::string_view name) {
  const auto same = [&](const std::string& other) {
    return std::equal(other.begin(), other.end(), name.begin(), name.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) ==
             std::tolower(static_cast<unsigned char>(b));
    });
  };
  return std::any_of(headers.begin(), headers.end(),
                     [&](const HttpHeader& h) { return same(h.name); });
}

HttpOutcome HttpClient::get(const std::string& url, const HttpHeaders& headers,
                            const ResponseHandlers& handlers) const {
  const auto failure = [&](const char* kind, std::optional<std::string> detail = std::nullopt) {
    std::string message = std::string(kind) + " for url (" + url + ")";
    if (detail)
      message += ": " + *detail;
    return message;
  };
  HttpOutcome outcome;
  if (!is_fetchable_scheme(url)) {
    outcome.error = failure("builder error", "only http and https addresses are fetched");
    return outcome;
  }

  init_curl_once();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    outcome.error = failure("builder error");
    return outcome;
  }
  CURL* h = curl.get();

  std::unique_ptr<curl_slist, SlistDeleter> header_list;
  for (const auto& header : headers) {
    const std::string line = header.name + ": " + header.value;
    curl_slist* grown = curl_slist_append(header_list.get(), line.c_str());
    if (grown == nullptr) {
      outcome.error = failure("builder error");
      return outcome;
    }
    header_list.release();
    header_list.reset(grown);
  }

  Transfer transfer;
  transfer.curl = h;
  transfer.handlers = &handlers;
  transfer.stall_limit = options_.stall_limit;

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_USERAGENT, options_.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, options_.accept_invalid_certs ? 0L : 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, options_.accept_invalid_hostnames ? 0L : 2L);
  if (!options_.extra_ca_file.empty()) {
    // CAINFO replaces the system's bundle; the system's folder of authorities stays trusted.
    char* system_folder = nullptr;
    curl_easy_getinfo(h, CURLINFO_CAPATH, &system_folder);
    curl_easy_setopt(h, CURLOPT_CAINFO, options_.extra_ca_file.c_str());
    if (system_folder != nullptr)
      curl_easy_setopt(h, CURLOPT_CAPATH, system_folder);
  }
  // An empty proxy turns off the proxy variables of the environment.
  curl_easy_setopt(h, CURLOPT_PROXY, options_.proxy ? options_.proxy->c_str() : "");
  if (options_.timeout) {
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout->count()));
  }
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode code = curl_easy_perform(h);
  if (code == CURLE_OK && !transfer.head) {
    // An empty body: the head has not been seen by the body callback.
    transfer.deliver_head();
  } else if (!transfer.head && transfer.final_head_complete) {
    // The head was in, but the transfer failed before any of the body.
    transfer.head = transfer.read_head();
  }
  outcome.head = transfer.head;
  if (transfer.own_error) {
    // The stall is the client's own failure; a handler's failure is passed on as it is.
    if (code == CURLE_ABORTED_BY_CALLBACK) {
      outcome.error =
          failure(transfer.head ? "request or response body error" : "error sending request",
                  *transfer.own_error);
    } else {
      outcome.error = *transfer.own_error;
    }
    return outcome;
  }
  if (transfer.stopped_quietly || code == CURLE_OK)
    return outcome;

  // The first address was checked above, so a refused protocol comes from a redirect.
  if (code == CURLE_TOO_MANY_REDIRECTS || code == CURLE_UNSUPPORTED_PROTOCOL) {
    outcome.error = failure("error following redirect");
  } else if (code == CURLE_URL_MALFORMAT) {
    outcome.error = failure("builder error");
  } else if (transfer.head) {
    outcome.error = failure("request or response body error");
  } else {
    outcome.error = failure("error sending request");
  }
  return outcome;
}

}  // namespace vantorelle::framework::updater
