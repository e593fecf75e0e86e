// libFuzzer target for the URL parser: any bytes, with and without a base, must give a URL or a
// failure, never a crash; a parsed URL's href must parse again to itself.
//
// Built with the fuzz preset: cmake --preset fuzz && cmake --build --preset fuzz --target url_fuzz
// Long run by hand (new finds go to the first folder):
//   mkdir -p /tmp/url-fuzz && build-fuzz/tests/unit/url/url_fuzz -max_len=512 -jobs=8 \
//     -dict=tests/unit/url/url_fuzz.dict /tmp/url-fuzz tests/unit/url/fuzz_seeds

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/url/url.h"

namespace {

using vantorelle::support::url::Url;

void check(const Url& url) {
  const auto again = Url::parse(url.href());
  if (!again.ok() || again->href() != url.href())
    std::abort();
  (void)url.origin().serialize();
  (void)url.path();
  (void)url.host();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const Url kHttpBase = Url::parse("https://u:p@h.test:8080/a/b?q#f").value();
  static const Url kFileBase = Url::parse("file:///C:/dir/file").value();
  static const Url kOpaqueBase = Url::parse("sc:opaque?q").value();

  if (const auto url = Url::parse(input); url.ok()) {
    check(*url);
    // The input as a base for a relative reference.
    if (const auto rel = Url::parse("../x?y#z", *url); rel.ok())
      check(*rel);
  }
  for (const Url* base : {&kHttpBase, &kFileBase, &kOpaqueBase}) {
    if (const auto url = Url::parse(input, *base); url.ok())
      check(*url);
  }
  return 0;
}
