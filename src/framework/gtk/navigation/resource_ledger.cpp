/*
 * Matches waiting requests to known loads by their address without its fragment. A load enters
 * through started, may be claimed by its first request, follows redirects to new addresses and
 * leaves through ended or clear. A claim keeps two loads of one address from being taken for the
 * same one. A doubtful match gives Unknown and changes no entry.
 */
#include "framework/gtk/navigation/resource_ledger.h"

#include "framework/gtk/navigation/request_screen.h"

namespace vantorelle::framework::gtk::navigation {

void ResourceLedger::started(ResourceId id, std::string uri, bool main_resource) {
  // An id seen again starts over, unclaimed and with a fresh order.
  entries_.insert_or_assign(id, Entry{std::move(uri), main_resource, false, next_order_++});
}

void ResourceLedger::moved(ResourceId id, std::string uri) {
  auto it = entries_.find(id);
  if (it != entries_.end())
    it->second.uri = std::move(uri);
}

void ResourceLedger::ended(ResourceId id) {
  entries_.erase(id);
}

void ResourceLedger::clear() {
  entries_.clear();
}

RequestOwner ResourceLedger::first_request(std::string_view uri) {
  const std::string_view address = without_fragment(uri);
  Entry* main_load = nullptr;
  Entry* oldest_other = nullptr;
  int main_count = 0;
  int other_count = 0;
  for (auto& [id, entry] : entries_) {
    if (entry.claimed || without_fragment(entry.uri) != address)
      continue;
    if (entry.main_resource) {
      main_load = &entry;
      ++main_count;
    } else {
      // Loads of one address are claimed oldest first: with orders 3 and 5, this call takes 3 and
      // the next takes 5.
      if (oldest_other == nullptr || entry.order < oldest_other->order)
        oldest_other = &entry;
      ++other_count;
    }
  }
  if (main_count == 1 && other_count == 0) {
    main_load->claimed = true;
    return RequestOwner::MainFrame;
  }
  if (main_count == 0 && other_count > 0) {
    oldest_other->claimed = true;
    return RequestOwner::OtherFrame;
  }
  return RequestOwner::Unknown;
}

RequestOwner ResourceLedger::redirect(std::string_view from, std::string_view to) {
  const std::string_view address = without_fragment(from);
  Entry* only = nullptr;
  int main_count = 0;
  int count = 0;
  for (auto& [id, entry] : entries_) {
    // Claimed entries count here too, since a redirected load has already sent its first request.
    if (without_fragment(entry.uri) != address)
      continue;
    only = &entry;
    ++count;
    if (entry.main_resource)
      ++main_count;
  }
  // Several matches without a main load are still surely OtherFrame, but they keep their
  // addresses, as nothing tells which one moved.
  if (count == 0 || (main_count > 0 && count > 1))
    return RequestOwner::Unknown;
  // When one load matches, it continues at the new address; WebKit reports the move to the view
  // only after the request has gone.
  if (count == 1)
    only->uri = std::string(to);
  return main_count == 1 ? RequestOwner::MainFrame : RequestOwner::OtherFrame;
}

}  // namespace vantorelle::framework::gtk::navigation
