#pragma once
// The access grants: the window "main", and there only the framework's own pages, may call exactly
// the commands of the core plug-ins' default sets. Nothing is denied and no grant has a scope.

#include "framework/access/access_manifest.h"
#include "framework/access/grant_table.h"

namespace vantorelle::config {

inline constexpr const char* granted_window = "main";

// The grants, derived from the default set of the manifest "core" in `manifests`: each of its
// references names a core plug-in's default set, whose entries each allow one command. A pattern
// that does not compile is a fatal error.
framework::GrantTable built_in_grants(const framework::ManifestTable& manifests);

}  // namespace vantorelle::config
