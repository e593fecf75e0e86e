/*
 * Moves whole files between disk and memory in binary mode, so no line ending is translated, and
 * reports stream failures as error results.
 */
#include "config/tools/file_bytes.h"

#include <fstream>
#include <iterator>

namespace vantorelle::config::tools {

support::Result<std::vector<std::uint8_t>> read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return support::make_error("cannot open " + path);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad())
    return support::make_error("cannot read " + path);
  return std::vector<std::uint8_t>(chars.begin(), chars.end());
}

support::Result<void> write_file_if_changed(const std::string& path, std::string_view text) {
  {
    // The inner block closes this reader before the same path is opened for truncation. A missing
    // file just falls through to the write.
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
      std::string old((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
      if (old == text)
        return {};
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    return support::make_error("cannot create " + path);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a late failure such as a full disk shows in the check below.
  out.close();
  if (!out)
    return support::make_error("cannot write " + path);
  return {};
}

}  // namespace vantorelle::config::tools
