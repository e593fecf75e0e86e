/*
 * Turns the updater's JSON settings into a typed structure and stops at the first error, so a
 * caller gets either complete settings or a message. Small readers check the JSON type before
 * taking a value, and their errors are passed up unchanged. Flags are read before endpoints,
 * because one of them decides which endpoint schemes are accepted.
 */
#include "framework/updater/settings.h"

#include "support/update_manifest/json_type_names.h"

namespace vantorelle::framework::updater {
namespace {

using nlohmann::json;
using support::make_error;
using support::Result;
using support::update_manifest::invalid_type;

// A missing key means false, but a key that is present must hold a boolean; even null is an error.
Result<bool> read_flag(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end())
    return false;
  if (!it->is_boolean())
    return make_error(invalid_type(*it, "a boolean"));
  return it->get<bool>();
}

// One item that is not a string fails the whole list; an empty array is valid.
Result<std::vector<std::string>> read_texts(const json& value) {
  if (!value.is_array())
    return make_error(invalid_type(value, "a sequence"));
  std::vector<std::string> out;
  for (const json& item : value) {
    if (!item.is_string())
      return make_error(invalid_type(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<InstallMode> read_install_mode(const json& value) {
  if (!value.is_string())
    return make_error(invalid_type(value, "a string"));
  // The reference is valid because the type was checked just above; asking for a string reference
  // from another type would throw.
  const auto& text = value.get_ref<const std::string&>();
  if (text == "basicUi")
    return InstallMode::BasicUi;
  if (text == "quiet")
    return InstallMode::Quiet;
  if (text == "passive")
    return InstallMode::Passive;
  // Names must match exactly, so `Quiet` ends here as an unknown variant.
  return make_error("unknown variant `" + text +
                    "`, expected one of `basicUi`, `quiet`, `passive`");
}

Result<WindowsSettings> read_windows(const json& value) {
  if (!value.is_object())
    return make_error(invalid_type(value, "the Windows install settings"));
  // Keys that are absent keep the structure's defaults, which are passive mode and no installer
  // arguments.
  WindowsSettings out;
  if (const auto mode = value.find("installMode"); mode != value.end()) {
    auto m = read_install_mode(*mode);
    if (!m)
      return m.error();
    out.install_mode = *m;
  }
  if (const auto args = value.find("installerArgs"); args != value.end()) {
    auto a = read_texts(*args);
    if (!a)
      return a.error();
    out.installer_args = std::move(*a);
  }
  return out;
}

}  // namespace

Result<UpdaterSettings> read_updater_settings(const json& settings) {
  if (!settings.is_object())
    return make_error(invalid_type(settings, "the updater settings"));
  UpdaterSettings out;

  // Each key is paired with a pointer to its member, so one loop reads all flags and a new flag
  // needs only a row in the table.
  struct Flag {
    const char* key;
    bool UpdaterSettings::*field;
  };
  const Flag flags[] = {
      {"requireSignedVersion", &UpdaterSettings::require_signed_version},
      {"allowDowngrades", &UpdaterSettings::allow_downgrades},
      {"dangerousInsecureTransportProtocol",
       &UpdaterSettings::dangerous_insecure_transport_protocol},
      {"dangerousAcceptInvalidCerts", &UpdaterSettings::dangerous_accept_invalid_certs},
      {"dangerousAcceptInvalidHostnames", &UpdaterSettings::dangerous_accept_invalid_hostnames},
  };
  // This loop has to run before the endpoints are checked, since they depend on the
  // insecure-transport flag stored here.
  for (const Flag& flag : flags) {
    auto value = read_flag(settings, flag.key);
    if (!value)
      return value.error();
    out.*flag.field = *value;
  }

  // This is the one key that must be present; the others fall back to defaults.
  const auto pubkey = settings.find("pubkey");
  if (pubkey == settings.end())
    return make_error("missing field `pubkey`");
  if (!pubkey->is_string())
    return make_error(invalid_type(*pubkey, "a string"));
  out.pubkey = pubkey->get<std::string>();

  if (const auto windows = settings.find("windows"); windows != settings.end()) {
    auto w = read_windows(*windows);
    if (!w)
      return w.error();
    out.windows = std::move(*w);
  }

  // Without this key, or with an empty array, the endpoint list stays empty and no error is
  // raised.
  if (const auto endpoints = settings.find("endpoints"); endpoints != settings.end()) {
    auto texts = read_texts(*endpoints);
    if (!texts)
      return texts.error();
    for (const auto& text : *texts) {
      auto url = support::url::Url::parse(text);
      if (!url)
        return url.error();
      // An `http` endpoint fails here unless the flag is set, and a single refused endpoint fails
      // the settings as a whole. The flag lifts only the scheme rule, as the address must still
      // parse.
      if (url->scheme() != "https" && !out.dangerous_insecure_transport_protocol) {
        return make_error(kInsecureEndpoint);
      }
      out.endpoints.push_back(std::move(*url));
    }
  }
  return out;
}

}  // namespace vantorelle::framework::updater
