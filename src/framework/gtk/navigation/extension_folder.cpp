#include "framework/gtk/navigation/navigation_gate.h"
#include "platform/self.h"

namespace vantorelle::framework::gtk {
namespace {

// Beside the executable, so the build tree and an installation look alike; WebKit loads every
// module in the folder, so it holds this one only.
constexpr const char* kExtensionFolderName = "web-extensions";

}  // namespace

support::Result<std::filesystem::path> navigation_extension_folder() {
  support::Result<std::filesystem::path> executable = platform::executable_path();
  if (!executable)
    return executable.error();
  return executable->parent_path() / kExtensionFolderName;
}

}  // namespace vantorelle::framework::gtk
