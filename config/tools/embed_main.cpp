// vantorelle_embed MODE INPUT OUTPUT INCLUDE FUNCTION
//
// Writes OUTPUT, a C++ source that includes INCLUDE and defines, in vantorelle::config::generated,
//   brotli:      std::span<const std::uint8_t> FUNCTION()  — INPUT compressed with brotli
//   raw:         std::span<const std::uint8_t> FUNCTION()  — INPUT as it is
//   icon-group:  std::span<const IconImage> FUNCTION()     — the images of the .ico file INPUT
// INCLUDE declares FUNCTION (and IconImage for icon-group).

#include <cstdio>
#include <string>
#include <string_view>

#include "config/tools/brotli_compress.h"
#include "config/tools/byte_array_source.h"
#include "config/tools/file_bytes.h"
#include "config/tools/ico_file.h"

namespace {

using vantorelle::support::Result;
namespace tools = vantorelle::config::tools;

// Wraps the bytes in an unnamed namespace, so each generated source can have its own kBytes
// without a clash at link time. The accessor stays outside it, because other sources must be able
// to link to the function by name.
std::string bytes_function(const std::string& function, std::span<const std::uint8_t> bytes) {
  std::string body = "namespace {\n\n" + tools::byte_array_definition("kBytes", bytes);
  body +=
      "\n}  // namespace\n\nstd::span<const std::uint8_t> " + function + "() { return kBytes; }\n";
  return body;
}

// Builds two texts side by side: the image arrays go straight into the body, while the table that
// names them is collected apart and appended last, since C++ needs kImage0 declared before a row
// can use it. A damaged icon file ends in parse_ico's error, with no partial text.
Result<std::string> icon_group_function(const std::string& function,
                                        std::span<const std::uint8_t> file) {
  Result<std::vector<tools::IcoImage>> images = tools::parse_ico(file);
  if (!images)
    return images.error();
  std::string body = "namespace {\n\n";
  std::string table = "constexpr IconImage kImages[] = {\n";
  for (std::size_t i = 0; i < images->size(); ++i) {
    const tools::IcoImage& image = (*images)[i];
    const std::string name = "kImage" + std::to_string(i);
    body += tools::byte_array_definition(name, image.data) + "\n";
    // The values follow the member order that IconImage must have, as the row is a plain aggregate
    // initializer. A first image of 32 by 32 with 1 plane and 32 bits gives "{32, 32, 1, 32,
    // kImage0},".
    table += "    {" + std::to_string(image.width) + ", " + std::to_string(image.height) + ", " +
             std::to_string(image.planes) + ", " + std::to_string(image.bit_count) + ", " + name +
             "},\n";
  }
  body += table + "};\n\n}  // namespace\n\nstd::span<const IconImage> " + function +
          "() { return kImages; }\n";
  return body;
}

// For "art/app.ico" the slash is at 3, so the result is "app.ico"; a path without a slash comes
// back whole.
std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns the exit status, so main can report and leave in one statement, and the non-zero value
// tells the build that the step failed.
int fail(const std::string& message) {
  std::fprintf(stderr, "vantorelle_embed: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own name counts as the first argument, hence six for five operands.
  if (argc != 6) {
    return fail("usage: vantorelle_embed brotli|raw|icon-group INPUT OUTPUT INCLUDE FUNCTION");
  }
  const std::string_view mode = argv[1];
  const std::string input = argv[2];
  const std::string output = argv[3];
  const std::string include = argv[4];
  const std::string function = argv[5];

  Result<std::vector<std::uint8_t>> bytes = tools::read_file_bytes(input);
  if (!bytes)
    return fail(bytes.message());

  std::string body;
  if (mode == "brotli") {
    Result<std::vector<std::uint8_t>> compressed = tools::brotli_compress(*bytes);
    if (!compressed)
      return fail(input + ": " + compressed.message());
    body = bytes_function(function, *compressed);
  } else if (mode == "raw") {
    body = bytes_function(function, *bytes);
  } else if (mode == "icon-group") {
    Result<std::string> group = icon_group_function(function, *bytes);
    if (!group)
      return fail(input + ": " + group.message());
    body = std::move(group).value();
  } else {
    return fail("unknown mode " + std::string(mode));
  }

  // Reached only once the conversion has succeeded, so a bad input leaves an earlier output as it
  // was. Only the input's file name is passed on, which keeps its directory out of the generated
  // text.
  Result<void> written = tools::write_file_if_changed(
      output, tools::generated_source(base_name(input), include, body));
  if (!written)
    return fail(written.message());
  return 0;
}
