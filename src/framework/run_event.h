#pragma once

#include <string>

namespace vantorelle::framework {

// What the event loop tells the application's run-event callback.
enum class RunEvent {
  Ready,          // the loop runs; the configured windows exist and the setup hook has run
  ExitRequested,  // the last window was closed, or a restart was requested
  Exit,           // the loop has ended; delivered once, right before the process ends
};

// What a page-load hook is told about a web view's load.
enum class PageLoadEvent { Started, Finished };

struct PageLoad {
  std::string url;
  PageLoadEvent event;
};

}  // namespace vantorelle::framework
