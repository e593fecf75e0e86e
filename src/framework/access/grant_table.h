#pragma once
// Access grants: which commands pages may call, from which pages and windows. Resolved before the
// application exists and never changed while it runs.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/access/wildcard_pattern.h"

namespace vantorelle::framework {

// Where a call comes from: a page the framework serves itself, or any other page with its address.
struct CallOrigin {
  bool remote = false;
  std::string url;  // remote calls only

  static CallOrigin local() { return {}; }
  static CallOrigin from_remote(std::string address) { return {true, std::move(address)}; }
};

// Which pages a grant serves: the framework's own (local), or remote pages whose address matches
// `url_pattern` as a whole.
struct CallContext {
  bool remote = false;
  std::optional<WildcardPattern> url_pattern;  // remote contexts only

  static CallContext local() { return {}; }
  static CallContext from_remote(WildcardPattern pattern) { return {true, std::move(pattern)}; }

  bool serves(const CallOrigin& origin) const {
    if (!remote)
      return !origin.remote;
    return origin.remote && url_pattern && url_pattern->matches(origin.url);
  }
};

// One grant of one command.
struct GrantedCommand {
  CallContext context;
  std::vector<WildcardPattern> window_patterns;
  std::vector<WildcardPattern> webview_patterns;
  std::optional<std::uint64_t> scope_key;  // into GrantTable::command_scopes
};

struct ScopeValues {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// Commands are keyed "plugin:<plug-in>|<command>", or by the bare name for a program's own
// commands; keys compare byte by byte.
struct GrantTable {
  std::map<std::string, std::vector<GrantedCommand>> allowed;
  // Refused even when allowed.
  std::map<std::string, std::vector<GrantedCommand>> denied;
  std::map<std::uint64_t, ScopeValues> command_scopes;
  std::map<std::string, ScopeValues> global_scopes;
  // When set, a program's own commands are checked against the grants from local pages too.
  bool has_app_manifest = false;
};

}  // namespace vantorelle::framework
