/*
 * Derives the lock, socket and greeting names from one identifier, so copies sharing it agree.
 */
#include "framework/single_instance/instance_names.h"

namespace vantorelle::framework::single_instance {

InstanceNames instance_names(const std::string& identifier) {
  return {identifier + "-sim", identifier + "-sic", identifier + "-siw"};
}

}  // namespace vantorelle::framework::single_instance
