/*
 * Gathers the updater's inputs through chained setters that store without checking, and validates
 * them only in `build`. A bad header or an unknown executable path therefore surfaces there as an
 * error result, not at the call that supplied it. `build` copies what was stored into a new
 * Updater, so one builder can build repeatedly.
 */
#include <algorithm>
#include <cstring>

#include "framework/updater/updater.h"

namespace vantorelle::framework::updater {
namespace {

using support::make_error;

// The empty name is refused explicitly, because `all_of` over nothing is true.
bool is_token(const std::string& name) {
  static const char* const extra = "!#$%&'*+-.^_`|~";
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    // `strchr` also finds the terminating NUL, so without the test a name holding a NUL would
    // pass. The cast keeps `isalnum` defined for negative chars.
    return std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::strchr(extra, c));
  });
}

// A value may not end the header line early: no line breaks, no NUL, no other control character.
bool is_header_value(const std::string& value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    // Compared unsigned, so bytes from 0x80 up pass; an empty value passes too.
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
  });
}

}  // namespace

std::string user_agent() {
  return std::string(kPluginName) + "/" + kPluginVersion;
}

UpdaterBuilder::UpdaterBuilder(UpdaterSettings settings, support::semver::Version running_version,
                               support::Result<std::filesystem::path> executable_path)
    : settings_(std::move(settings)),
      running_version_(std::move(running_version)),
      executable_path_(std::move(executable_path)),
      transport_(default_transport_options()) {}

UpdaterBuilder& UpdaterBuilder::timeout(std::chrono::seconds limit) {
  timeout_ = std::chrono::duration_cast<std::chrono::milliseconds>(limit);
  return *this;
}

UpdaterBuilder& UpdaterBuilder::header(std::string name, std::string value) {
  // Appends without looking for the same name, so a repeated header is kept twice.
  headers_.push_back(HttpHeader{std::move(name), std::move(value)});
  return *this;
}

UpdaterBuilder& UpdaterBuilder::transport(TransportOptions options) {
  transport_ = std::move(options);
  return *this;
}

support::Result<Updater> UpdaterBuilder::build() const {
  if (settings_.endpoints.empty())
    return make_error(kNoEndpoints);
  if (!executable_path_)
    return executable_path_.error();
  // A bare file name has an empty parent path and ends in the error below.
  const auto folder = executable_path_->parent_path();
  if (folder.empty())
    return make_error(kNoExtractPath);
  for (const auto& h : headers_) {
    if (!is_token(h.name))
      return make_error("invalid HTTP header name: `" + h.name + "`");
    if (!is_header_value(h.value))
      return make_error("invalid HTTP header value for `" + h.name + "`");
  }

  Updater u;
  u.settings_ = settings_;
  u.running_version_ = running_version_;
  u.timeout_ = timeout_;
  u.headers_ = headers_;
  u.transport_ = transport_;
  u.extract_path_ = folder;
  return u;
}

}  // namespace vantorelle::framework::updater
