/*
 * Gathers the embedded icon images, version block and manifest text into one table and finds icon
 * groups in it by number.
 */
#include "config/resources/resource_table.h"

#include "config/resources/embedded_resources.h"

namespace vantorelle::config {

const ResourceTable& built_in_resources() {
  // Built on the first call and kept until the program ends, so references to the table and
  // pointers to its groups stay valid between calls.
  static const ResourceTable table = [] {
    const std::span<const std::uint8_t> manifest = generated::application_manifest();
    return ResourceTable{
        {{kApplicationIconId, generated::default_icon_group()}},
        built_in_version_info(),
        std::string_view(reinterpret_cast<const char*>(manifest.data()), manifest.size()),
    };
  }();
  return table;
}

const IconGroup* find_icon_group(const ResourceTable& table, std::uint16_t id) {
  for (const IconGroup& group : table.icon_groups) {
    if (group.id == id)
      return &group;
  }
  return nullptr;
}

}  // namespace vantorelle::config
