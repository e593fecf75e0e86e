#pragma once
// Standard reason phrases of HTTP status codes.

#include <optional>
#include <string>

namespace vantorelle::framework::updater {

// "Not Found" for 404; nothing for a code without a registered phrase.
std::optional<std::string> reason_phrase(long status);

// "404 Not Found", or "599 <unknown status code>".
std::string describe_status(long status);

}  // namespace vantorelle::framework::updater
