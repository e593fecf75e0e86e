#pragma once
// The access authority: made once from the permission manifests and the resolved grants, kept for
// the application's lifetime, and asked about every command a page calls.

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/access/access_manifest.h"
#include "framework/access/grant_table.h"

namespace vantorelle::framework {

class AccessAuthority {
 public:
  AccessAuthority(ManifestTable manifests, GrantTable grants);

  AccessAuthority(const AccessAuthority&) = delete;
  AccessAuthority& operator=(const AccessAuthority&) = delete;

  // The grants of `allowed` under exactly `command` that serve a call from `origin` in the web view
  // `webview` of the window `window`; nothing when the name is no key or no grant serves the call.
  std::optional<std::vector<GrantedCommand>> allowed_grants(std::string_view command,
                                                            std::string_view window,
                                                            std::string_view webview,
                                                            const CallOrigin& origin) const;
  // True when `command` is a key of `denied` with a grant whose context serves `origin`.
  bool denied(std::string_view command, const CallOrigin& origin) const;
  bool has_app_manifest() const;

  // The tables as they were handed over. They never change, so a reference stays valid and true.
  const ManifestTable& manifests() const { return manifests_; }
  const GrantTable& grants() const { return grants_; }

 private:
  mutable std::mutex mutex_;
  const ManifestTable manifests_;
  const GrantTable grants_;
};

}  // namespace vantorelle::framework
