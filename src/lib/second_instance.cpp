#include "lib/second_instance.h"

namespace vantorelle::shell {

void on_second_instance(const framework::ApplicationHandle& handle, std::vector<std::string>,
                        std::string) {
  focus_main_window(handle);
}

void focus_main_window(const framework::ApplicationHandle& handle) {
  auto window = handle.get_window("main");
  if (!window)
    return;
  // In this order: focus only takes a window that is restored and visible.
  window->unminimize();
  window->show();
  window->set_focus();
}

}  // namespace vantorelle::shell
