#pragma once
// The deployment values the program is built with (cmake/BuildSettings.cmake). They are linked in,
// not compiled into each user, so a test executable can be built from the same sources with values
// of its own: it links its own definitions, and the default ones are then never pulled in.

#include <cstdint>

namespace vantorelle::deployment {

extern const char* const update_endpoint;  // the https address of the update manifest
extern const char* const updater_pubkey;   // base64 of the minisign public-key file
extern const char* const updater_ca_file;  // an extra certificate authority; empty for none
extern const std::uint64_t max_package_bytes;

}  // namespace vantorelle::deployment
