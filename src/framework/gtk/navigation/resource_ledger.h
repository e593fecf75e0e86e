#pragma once
// The UI side's record of a web view's resource loads, which tells whose request is waiting at the
// gate. WebKit reports every resource load to the view ("resource-load-started") before the web
// process sends its first request, and marks the main frame's document load as the view's main
// resource; a waiting request is matched to the loads by address.
//
// The answer is exact whenever the address picks out loads of one kind. When it could be the main
// frame's load and another load at once (two loads of the same address started together), or no
// load is known, the answer is Unknown, and the caller refuses the request: neither a sub-frame
// load reaches the navigation hook nor a top-level load escapes it.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vantorelle::framework::gtk::navigation {

enum class RequestOwner {
  MainFrame,   // the main frame's document load
  OtherFrame,  // a sub-frame's document load or a sub-resource
  Unknown,
};

class ResourceLedger {
 public:
  using ResourceId = std::uint64_t;

  // A load started at `uri`; `main_resource` when WebKit made it the view's main resource.
  void started(ResourceId id, std::string uri, bool main_resource);
  // The load moved on to `uri` (after a redirect).
  void moved(ResourceId id, std::string uri);
  // The load finished, failed or is gone.
  void ended(ResourceId id);
  void clear();

  // The first request of a load, for `uri`, waits. Claims the load it belongs to.
  RequestOwner first_request(std::string_view uri);
  // A load redirected from `from` wants to continue at `to`.
  RequestOwner redirect(std::string_view from, std::string_view to);

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string uri;
    bool main_resource = false;
    bool claimed = false;
    std::uint64_t order = 0;
  };

  std::map<ResourceId, Entry> entries_;
  std::uint64_t next_order_ = 0;
};

}  // namespace vantorelle::framework::gtk::navigation
