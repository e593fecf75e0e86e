/*
 * Loads a window icon by finding its group in a resource table and having the best image decoded
 * and scaled to a usable size. A missing group and an unreadable image both come back as an empty
 * result.
 */
#include "config/resources/default_icon.h"

#include "config/resources/icon_decode.h"

namespace vantorelle::config {

int standard_icon_size(int reported) {
  return reported > 0 ? reported : kFallbackIconSize;
}

std::optional<framework::Image> load_icon_resource(const ResourceTable& table, std::uint16_t id,
                                                   int reported_size) {
  const IconGroup* group = find_icon_group(table, id);
  if (group == nullptr)
    return std::nullopt;
  return load_icon_at_size(group->images, standard_icon_size(reported_size));
}

std::optional<framework::Image> load_default_window_icon(int reported_size) {
  return load_icon_resource(built_in_resources(), kApplicationIconId, reported_size);
}

}  // namespace vantorelle::config
