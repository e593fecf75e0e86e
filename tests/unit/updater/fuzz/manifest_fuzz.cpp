// libFuzzer target for the update manifest reader: JSON text with duplicate detection, the record,
// and the choice of a platform package. Nothing here may crash, hang or leak, whatever the bytes.
//
// Long run, in a build configured with the fuzz preset:
//   build-fuzz/tests/unit/updater/manifest_fuzz -max_total_time=600 \
//     tests/unit/updater/fuzz/seeds/manifest
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/update_manifest/json_document.h"
#include "support/update_manifest/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace m = vantorelle::support::update_manifest;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto document = m::parse_json_document(text);
  if (!document)
    return 0;
  auto manifest = m::read_manifest(*document);
  if (!manifest)
    return 0;
  (void)manifest->version.to_string();
  if (manifest->pub_date)
    (void)manifest->pub_date->to_string();
  auto selected = m::select_platform(*manifest, {"windows-x86_64-nsis", "windows-x86_64"});
  if (selected)
    (void)selected->entry.url.href();
  return 0;
}
