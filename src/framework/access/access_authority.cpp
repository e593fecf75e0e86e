/*
 * Answers access questions from two tables fixed at construction. A query looks up the exact
 * command name, then filters that command's grants by the call's origin and, for allowed grants,
 * by its labels. The two answers are independent: decide_call asks about denial first, which is
 * what makes a denial win.
 */
#include "framework/access/access_authority.h"

#include <string>

namespace vantorelle::framework {
namespace {

// An empty list matches nothing, so a grant with neither window nor web-view patterns serves no
// call.
bool any_matches(const std::vector<WildcardPattern>& patterns, std::string_view label) {
  for (const WildcardPattern& pattern : patterns) {
    if (pattern.matches(label))
      return true;
  }
  return false;
}

}  // namespace

AccessAuthority::AccessAuthority(ManifestTable manifests, GrantTable grants)
    : manifests_(std::move(manifests)), grants_(std::move(grants)) {}

std::optional<std::vector<GrantedCommand>> AccessAuthority::allowed_grants(
    std::string_view command, std::string_view window, std::string_view webview,
    const CallOrigin& origin) const {
  std::lock_guard lock(mutex_);
  auto it = grants_.allowed.find(std::string(command));
  if (it == grants_.allowed.end())
    return std::nullopt;
  std::vector<GrantedCommand> serving;
  for (const GrantedCommand& grant : it->second) {
    if (!grant.context.serves(origin))
      continue;
    // One matching label is enough: a grant for window "main" covers every web view in it.
    if (any_matches(grant.webview_patterns, webview) || any_matches(grant.window_patterns, window))
      serving.push_back(grant);
  }
  // Callers can rely on a returned list holding at least one grant.
  if (serving.empty())
    return std::nullopt;
  return serving;
}

bool AccessAuthority::denied(std::string_view command, const CallOrigin& origin) const {
  std::lock_guard lock(mutex_);
  auto it = grants_.denied.find(std::string(command));
  if (it == grants_.denied.end())
    return false;
  // Labels play no part here, so a denial holds in every window.
  for (const GrantedCommand& grant : it->second) {
    if (grant.context.serves(origin))
      return true;
  }
  return false;
}

bool AccessAuthority::has_app_manifest() const {
  std::lock_guard lock(mutex_);
  return grants_.has_app_manifest;
}

}  // namespace vantorelle::framework
