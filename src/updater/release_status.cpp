/*
 * Turns version texts into the mandatory rule and download byte counts into percentages worth
 * publishing. is_below_minimum runs both versions through parse_version_triple, and input that
 * does not parse ends as false, not as an error. DownloadProgress keeps its totals between calls,
 * so one object serves one download.
 */
#include "updater/release_status.h"

#include <algorithm>
#include <limits>

#include "support/utf8/white_space.h"

namespace vantorelle::updater {

UpdateStatus download_status(const std::string& phase, const std::string& version, bool mandatory,
                             std::uint64_t percent) {
  UpdateStatus status = UpdateStatus::object();
  status["phase"] = phase;
  status["version"] = version;
  status["mandatory"] = mandatory;
  status["percent"] = percent;
  return status;
}

namespace {

std::optional<std::uint64_t> parse_part(std::string_view part) {
  if (!part.empty() && part.front() == '+')
    part.remove_prefix(1);
  // Tested after the sign is removed, so a lone "+" is refused like an empty part.
  if (part.empty())
    return std::nullopt;
  std::uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9')
      return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned arithmetic would wrap silently. For example,
    // 1844674407370955161 can still take the digit 5, which gives exactly the maximum, but not a
    // 6.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
      return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::optional<std::array<std::uint64_t, 3>> parse_version_triple(std::string_view text) {
  text = support::utf8::trim_white_space(text);
  std::array<std::uint64_t, 3> triple{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto point = text.find('.');
    const bool last = i == 2;
    if (last != (point == std::string_view::npos))
      return std::nullopt;  // exactly three parts
    auto part = parse_part(text.substr(0, point));
    if (!part)
      return std::nullopt;
    triple[i] = *part;
    if (!last)
      text.remove_prefix(point + 1);
  }
  return triple;
}

bool is_below_minimum(const std::string& running_version, const nlohmann::json& manifest) {
  if (!manifest.is_object())
    return false;
  auto minimum = manifest.find("minimum_version");
  if (minimum == manifest.end() || !minimum->is_string())
    return false;
  auto wanted = parse_version_triple(minimum->get_ref<const std::string&>());
  auto running = parse_version_triple(running_version);
  if (!wanted || !running)
    return false;
  // Arrays compare number by number from the left, so 0.9.10 is below 0.10.0. Equal versions are
  // not below.
  return *running < *wanted;
}

std::optional<std::uint64_t> DownloadProgress::add(std::uint64_t chunk,
                                                   std::optional<std::uint64_t> content_length) {
  received_ += chunk;
  std::uint64_t percent = 0;
  if (content_length && *content_length != 0) {
    // received × 100 could pass 2^64 only for downloads beyond any memory; saturate then.
    const std::uint64_t scaled = received_ > std::numeric_limits<std::uint64_t>::max() / 100
                                     ? std::numeric_limits<std::uint64_t>::max()
                                     : received_ * 100;
    percent = std::min<std::uint64_t>(scaled / *content_length, 100);
  }
  // The last report starts at 0, so 2 is the first percent that can be published. An unknown or
  // zero length leaves percent at 0 and publishes nothing.
  if (percent < last_reported_ + 2)
    return std::nullopt;
  last_reported_ = percent;
  return percent;
}

}  // namespace vantorelle::updater
