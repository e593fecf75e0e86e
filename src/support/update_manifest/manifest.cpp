/*
 * Turns a parsed JSON document into an UpdateManifest and then picks one package from it.
 * read_manifest checks the members one after another and returns at the first failure, so the
 * order of its steps decides which message is given when several members are wrong. A manifest it
 * returns has either the platforms map or both url and signature, and select_platform relies on
 * this when it dereferences them.
 */
#include "support/update_manifest/manifest.h"

#include "support/update_manifest/json_type_names.h"

namespace vantorelle::support::update_manifest {
namespace {

using nlohmann::json;

// A member that may be absent or null; anything but text is a type error.
Result<std::optional<std::string>> optional_text(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null())
    return std::optional<std::string>();
  if (!it->is_string())
    return make_error(invalid_type(*it, "a string"));
  return std::optional<std::string>(it->get<std::string>());
}

// Unlike in optional_text, null is a type error here: "invalid type: null, expected a string".
Result<std::string> required_text(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end())
    return make_error(std::string("missing field `") + name + "`");
  if (!it->is_string())
    return make_error(invalid_type(*it, "a string"));
  return it->get<std::string>();
}

Result<url::Url> read_url(const std::string& text) {
  auto parsed = url::Url::parse(text);
  if (!parsed)
    return parsed.error();
  return std::move(*parsed);
}

Result<PlatformEntry> read_platform_entry(const json& value) {
  if (!value.is_object())
    return make_error(invalid_type(value, "a platform entry object"));
  auto url_text = required_text(value, "url");
  if (!url_text)
    return url_text.error();
  auto url = read_url(*url_text);
  if (!url)
    return url.error();
  auto signature = required_text(value, "signature");
  if (!signature)
    return signature.error();
  return PlatformEntry{std::move(*url), std::move(*signature)};
}

// "name" is read as another spelling of "version". Having both is refused even when their values
// are the same.
Result<semver::Version> read_version(const json& object) {
  const bool has_version = object.contains("version");
  const bool has_name = object.contains("name");
  if (has_version && has_name)
    return make_error("duplicate field `version`");
  if (!has_version && !has_name)
    return make_error("missing field `version`");
  const json& value = object.at(has_version ? "version" : "name");
  if (!value.is_string())
    return make_error(invalid_type(value, "a string"));
  // Bound by reference because strip_v_prefix returns a view into this text, which must outlive
  // the call to parse.
  const auto& text = value.get_ref<const std::string&>();
  return semver::Version::parse(strip_v_prefix(text));
}

}  // namespace

// Text of nothing but "v" gives an empty view, which Version::parse refuses. A capital "V" is not
// removed.
std::string_view strip_v_prefix(std::string_view text) {
  const auto first = text.find_first_not_of('v');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

Result<UpdateManifest> read_manifest(const JsonDocument& document) {
  // Comes before any member is read, because the value has kept only the last of the repeated
  // members and no longer shows the conflict.
  if (document.duplicate_key) {
    return make_error("duplicate field `" + *document.duplicate_key + "`");
  }
  const json& object = document.value;
  if (!object.is_object())
    return make_error(invalid_type(object, "an update manifest object"));

  UpdateManifest m;
  auto version = read_version(object);
  if (!version)
    return version.error();
  m.version = std::move(*version);

  auto notes = optional_text(object, "notes");
  if (!notes)
    return notes.error();
  m.notes = std::move(*notes);

  auto date_text = optional_text(object, "pub_date");
  if (!date_text)
    return date_text.error();
  // The Result was checked above; this tests the optional inside it, which is empty when the
  // member is absent or null.
  if (*date_text) {
    auto date = rfc3339::DateTime::parse(**date_text);
    if (!date)
      return make_error("invalid value for `pub_date`: " + date.message());
    m.pub_date = *date;
  }

  const auto platforms = object.find("platforms");
  // Null counts as absent, but an empty object counts as present: the top-level package is then
  // not read and select_platform finds no key.
  if (platforms != object.end() && !platforms->is_null()) {
    if (!platforms->is_object())
      return make_error(invalid_type(*platforms, "a map"));
    std::map<std::string, PlatformEntry> entries;
    // Each entry is checked, not just the one that will be selected, so a single bad URL refuses
    // the whole manifest.
    for (const auto& [key, value] : platforms->items()) {
      auto entry = read_platform_entry(value);
      if (!entry)
        return entry.error();
      entries.emplace(key, std::move(*entry));
    }
    m.platforms = std::move(entries);
  }

  if (m.platforms)
    return m;  // the top-level package is ignored then

  // Read as optional so that an absent member and a null one both give the message below, not two
  // different errors.
  auto url_text = optional_text(object, "url");
  if (!url_text)
    return url_text.error();
  if (!*url_text)
    return make_error("the `url` field was not set on the updater response");
  auto url = read_url(**url_text);
  if (!url)
    return url.error();
  m.url = std::move(*url);

  auto signature = optional_text(object, "signature");
  if (!signature)
    return signature.error();
  if (!*signature)
    return make_error("the `signature` field was not set on the updater response");
  m.signature = std::move(*signature);
  return m;
}

Result<SelectedPackage> select_platform(const UpdateManifest& manifest,
                                        const std::vector<std::string>& candidates) {
  // An empty candidate list succeeds here with an empty key, whereas for a manifest with platforms
  // it ends in the error below.
  if (!manifest.platforms) {
    return SelectedPackage{candidates.empty() ? std::string() : candidates.front(),
                           PlatformEntry{*manifest.url, *manifest.signature}};
  }
  // The order of the candidates is the order of preference; the order of the map plays no part.
  for (const auto& key : candidates) {
    const auto it = manifest.platforms->find(key);
    if (it != manifest.platforms->end())
      return SelectedPackage{key, it->second};
  }
  std::string list = "[";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i > 0)
      list += ", ";
    // dump adds the quotes and escapes, so candidates a and b are listed as ["a", "b"].
    list += json(candidates[i]).dump();
  }
  list += "]";
  return make_error("None of the fallback platforms `" + list +
                    "` were found in the response `platforms` object");
}

}  // namespace vantorelle::support::update_manifest
