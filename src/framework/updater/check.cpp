// The manifest request: every endpoint in turn until one gives a manifest, then the newer rule and
// the platform key.

#include <string_view>

#include "framework/updater/content_length.h"
#include "framework/updater/endpoint_address.h"
#include "framework/updater/platform_keys.h"
#include "framework/updater/updater.h"
#include "support/update_manifest/json_document.h"
#include "support/update_manifest/manifest.h"

namespace vantorelle::framework::updater {
namespace {

using support::Error;
using support::make_error;
using support::Result;
namespace manifest = support::update_manifest;

bool is_success(long status) {
  return status >= 200 && status <= 299;
}

// What one endpoint answered.
struct EndpointAnswer {
  enum class Kind {
    RequestFailed,  // no response: remembered, the next endpoint is asked
    NoContent,      // 204: nothing newer, the check ends
    NotSuccess,     // another status: the next endpoint is asked
    BodyFailed,     // the body could not be read whole: the check ends
    Body,
  } kind;
  std::string text;  // the body, or the failure
};

// Turns one request into a single kind, and the order of the tests after get() decides which. The
// status is looked at before the transfer error, so a 500 that also broke off is NotSuccess and
// the next endpoint gets its turn, while a 200 that broke off is BodyFailed and ends the check.
EndpointAnswer ask_endpoint(const HttpClient& client, const std::string& url,
                            const HttpHeaders& headers, std::uint64_t limit) {
  const auto too_large = [&] {
    return make_error("request or response body error for url (" + url +
                      "): the manifest is larger than the limit of " + std::to_string(limit) +
                      " bytes");
  };
  std::string body;
  ResponseHandlers handlers;
  handlers.on_head = [&](const ResponseHead& head) -> Result<bool> {
    // False ends the request without an error, so the status is still there to be sorted after
    // get() returns.
    if (!is_success(head.status) || head.status == 204)
      return false;
    // A declared length over the limit is refused before any of the body is read.
    if (head.content_length) {
      // A length that cannot be read is let through here, because on_chunk counts the bytes that
      // really arrive.
      if (const auto n = read_content_length(*head.content_length); n && *n > limit)
        return too_large();
    }
    return true;
  };
  handlers.on_chunk = [&](std::span<const std::uint8_t> chunk) -> Result<void> {
    // The body never grows past the limit, so the subtraction cannot wrap. With a limit of 100 and
    // 90 bytes held, a chunk of 10 is taken and one of 11 refused.
    if (chunk.size() > limit - body.size())
      return too_large();
    body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    return {};
  };

  HttpOutcome outcome = client.get(url, headers, handlers);
  using Kind = EndpointAnswer::Kind;
  if (!outcome.head) {
    return {Kind::RequestFailed,
            outcome.error.value_or("error sending request for url (" + url + ")")};
  }
  if (outcome.head->status == 204)
    return {Kind::NoContent, {}};
  if (!is_success(outcome.head->status))
    return {Kind::NotSuccess, {}};
  if (outcome.error)
    return {Kind::BodyFailed, std::move(*outcome.error)};
  return {Kind::Body, std::move(body)};
}

}  // namespace

Result<std::optional<AvailableUpdate>> Updater::check() const {
  // The default Accept goes into a copy. The update below carries headers_ as configured, which
  // leaves download() free to add its own Accept value.
  HttpHeaders headers = headers_;
  if (!has_header(headers, "Accept"))
    headers.push_back({"Accept", "application/json"});

  HttpClientOptions options;
  options.user_agent = user_agent();
  options.timeout = timeout_;
  options.extra_ca_file = transport_.extra_ca_file;
  options.accept_invalid_certs = settings_.dangerous_accept_invalid_certs;
  options.accept_invalid_hostnames = settings_.dangerous_accept_invalid_hostnames;
  const HttpClient client(options);

  const TemplateValues values{running_version_.to_string(), kTarget, kArch, kInstallerKind};

  std::optional<Error> last_failure;
  std::optional<manifest::JsonDocument> document;
  std::optional<manifest::UpdateManifest> found;

  for (const auto& endpoint : settings_.endpoints) {
    // The filled-in text is parsed again as a URL, and one that does not parse ends the whole
    // check instead of moving to the next endpoint.
    auto address = support::url::Url::parse(fill_endpoint_template(endpoint.href(), values));
    if (!address)
      return address.error();
    const std::string& url = address->href();

    EndpointAnswer answer = ask_endpoint(client, url, headers, transport_.max_manifest_bytes);
    using Kind = EndpointAnswer::Kind;
    if (answer.kind == Kind::RequestFailed) {
      last_failure = make_error(std::move(answer.text));
      continue;
    }
    if (answer.kind == Kind::NoContent)
      return std::optional<AvailableUpdate>();
    // An earlier failure stays remembered. If the first endpoint cannot be reached and the second
    // answers 500, the first one's error is reported; if all answer 500, the result is
    // kNoValidManifest.
    if (answer.kind == Kind::NotSuccess)
      continue;
    if (answer.kind == Kind::BodyFailed)
      return make_error(std::move(answer.text));

    auto parsed = manifest::parse_json_document(answer.text);
    // A body that is not JSON ends the check, whereas JSON that does not read as a manifest is
    // only remembered and the next endpoint is asked.
    if (!parsed)
      return make_error("error decoding response body for url (" + url + ")");
    auto read = manifest::read_manifest(*parsed);
    if (!read) {
      last_failure = read.error();
      continue;
    }
    // Set together with found, so document holds a value wherever found does; the use of
    // document->value further down relies on this.
    document = std::move(*parsed);
    found = std::move(*read);
    last_failure.reset();
    break;
  }

  if (!found) {
    if (last_failure)
      return *last_failure;
    return make_error(kNoValidManifest);
  }

  const auto order = support::semver::compare(found->version, running_version_);
  // With downgrades allowed, any differing version counts. Running 2.0.0 against an announced
  // 1.9.0 gives a negative order, which is offered only in that case.
  const bool newer = settings_.allow_downgrades ? order != 0 : order > 0;
  if (!newer)
    return std::optional<AvailableUpdate>();

  // The platform is chosen after the version rule, so a manifest without an entry for this
  // platform is an error only when its version would be offered.
  auto selected =
      manifest::select_platform(*found, platform_candidates(kTarget, kArch, kInstallerKind));
  if (!selected)
    return selected.error();

  AvailableUpdate update;
  update.running_version = running_version_.to_string();
  update.version = found->version.to_string();
  update.manifest_json = std::move(document->value);
  update.download_url = selected->entry.url.href();
  update.signature = selected->entry.signature;
  update.date = found->pub_date;
  update.notes = found->notes;
  update.target = selected->key;
  update.headers = headers_;
  // timeout_ bounds the manifest request only and is not handed on to the package download.
  update.timeout = std::nullopt;
  update.proxy = std::nullopt;
  update.settings = settings_;
  update.restart_after_install = true;
  return std::optional<AvailableUpdate>(std::move(update));
}

}  // namespace vantorelle::framework::updater
