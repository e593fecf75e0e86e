#pragma once
// The update manifest an update endpoint answers with, and the package entry chosen from it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/core/result.h"
#include "support/rfc3339/date_time.h"
#include "support/semver/version.h"
#include "support/update_manifest/json_document.h"
#include "support/url/url.h"

namespace vantorelle::support::update_manifest {

struct PlatformEntry {
  url::Url url;
  std::string signature;
};

struct UpdateManifest {
  semver::Version version;  // "version" or "name", leading "v"s removed
  std::optional<std::string> notes;
  std::optional<rfc3339::DateTime> pub_date;
  // Present: the package is looked up by platform key. Absent: `url` and `signature` serve all.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<url::Url> url;
  std::optional<std::string> signature;
};

// Reads the record from a parsed document. Members the record does not name are ignored; a member
// given twice anywhere, or "version" together with "name", is refused ("duplicate field `...`").
// Messages: "missing field `...`", "invalid type: <found>, expected <wanted>", the version parser's
// message, the URL parser's message, "invalid value for `pub_date`: ...", and, without "platforms",
// "the `url` field was not set on the updater response" or the same for `signature`.
Result<UpdateManifest> read_manifest(const JsonDocument& document);

struct SelectedPackage {
  std::string key;  // the candidate that matched; the first one for a manifest without "platforms"
  PlatformEntry entry;
};

// The package for the first of `candidates` that the manifest has; a manifest without "platforms"
// answers every key. Fails with "None of the fallback platforms `[...]` were found in the response
// `platforms` object".
Result<SelectedPackage> select_platform(const UpdateManifest& manifest,
                                        const std::vector<std::string>& candidates);

// Removes every leading "v": "vv1.2.3" reads as "1.2.3".
std::string_view strip_v_prefix(std::string_view text);

}  // namespace vantorelle::support::update_manifest
