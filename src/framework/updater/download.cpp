// The package request and the signature check of what it brought.

#include "framework/updater/content_length.h"
#include "framework/updater/http_status.h"
#include "framework/updater/release_signature.h"
#include "framework/updater/streaming_release_check.h"
#include "framework/updater/updater.h"
#include "platform/memory_advice.h"

namespace vantorelle::framework::updater {

// Collects the package in memory while its digest is taken, either in the background from the
// buffer or chunk by chunk, and returns the bytes only after finish() has accepted them.
support::Result<std::vector<std::uint8_t>> Updater::download(
    const AvailableUpdate& update, const DownloadProgress& progress) const {
  using support::make_error;
  using support::Result;

  HttpHeaders headers = update.headers;
  if (!has_header(headers, "Accept"))
    headers.push_back({"Accept", "application/octet-stream"});

  HttpClientOptions options;
  options.user_agent = user_agent();
  options.timeout = update.timeout;
  // With no overall timeout set, this limit is what ends a transfer that has gone silent.
  options.stall_limit = transport_.stall_limit;
  options.proxy = update.proxy;
  options.extra_ca_file = transport_.extra_ca_file;
  options.accept_invalid_certs = update.settings.dangerous_accept_invalid_certs;
  options.accept_invalid_hostnames = update.settings.dangerous_accept_invalid_hostnames;
  const HttpClient client(options);

  const std::string& url = update.download_url;
  const std::uint64_t limit = transport_.max_package_bytes;
  const auto too_large = [&] {
    return make_error("request or response body error for url (" + url +
                      "): the package is larger than the limit of " + std::to_string(limit) +
                      " bytes");
  };

  StreamingReleaseCheck check(update.settings.pubkey, update.signature, update.version,
                              update.settings.require_signed_version);
  std::vector<std::uint8_t> package;
  bool hashing_behind = false;
  std::optional<std::uint64_t> content_length;
  ResponseHandlers handlers;
  handlers.on_head = [&](const ResponseHead& head) -> Result<bool> {
    if (head.status < 200 || head.status > 299) {
      return make_error("`Download request failed with status: " + describe_status(head.status) +
                        "`");
    }
    if (head.content_length)
      content_length = read_content_length(*head.content_length);
    // Without a readable length nothing is reserved, and the digest is fed from each chunk
    // instead.
    if (content_length) {
      if (*content_length > limit)
        return too_large();
      // One allocation for the whole package when its size is announced; the digest is then taken
      // beside the transfer, from the buffer.
      package.reserve(static_cast<std::size_t>(*content_length));
      platform::advise_large_buffer(package.data(), package.capacity());
      if (package.capacity() > 0) {
        // The background digest reads through this pointer, so the vector must not reallocate
        // while hashing_behind is true.
        check.start_background(package.data());
        hashing_behind = true;
      }
    }
    return true;
  };
  handlers.on_chunk = [&](std::span<const std::uint8_t> chunk) -> Result<void> {
    if (chunk.size() > limit - package.size())
      return too_large();
    if (progress)
      progress(chunk.size(), content_length);
    // Capacity is what matters, not the announced length. With a capacity of 1000 and 900 bytes
    // held, a chunk of 100 fits, but 101 would move the buffer, so the background work has to stop
    // before the insert.
    if (hashing_behind && chunk.size() > package.capacity() - package.size()) {
      // More than announced: the buffer is about to move.
      check.stop_background();
      hashing_behind = false;
    }
    package.insert(package.end(), chunk.begin(), chunk.end());
    if (hashing_behind) {
      // Called after the insert, so the bytes are in place before the check hears of them. It is
      // given the total held so far, not the size of the chunk.
      check.published(package.size());
    } else {
      check.add(chunk);
    }
    return {};
  };

  const HttpOutcome outcome = client.get(url, headers, handlers);
  // Tested before the head, because a refusal by a handler, such as one for status 404, leaves
  // both a head and an error, and its message is the one to report.
  if (outcome.error)
    return make_error(*outcome.error);
  if (!outcome.head)
    return make_error("error sending request for url (" + url + ")");

  if (auto verified = check.finish(package); !verified)
    return verified.error();
  return package;
}

// Checks a package already held whole against the same key, signature, version and signed-version
// rule that download() uses.
support::Result<void> Updater::verify(const AvailableUpdate& update,
                                      std::span<const std::uint8_t> package) const {
  return verify_release(update.settings.pubkey, update.signature, update.version,
                        update.settings.require_signed_version, package);
}

}  // namespace vantorelle::framework::updater
