/*
 * Makes minisign keys with a fixture script and signs by running the minisign CLI on files in the
 * key folder. Signing bytes goes through a file: the bytes are written out, signed there, and the
 * signature file is read back as text.
 */
#include "support/signing.h"

#include <atomic>

#include "support/command.h"

namespace vantorelle::testing {

SigningKeys::SigningKeys(const std::filesystem::path& dir) : dir_(dir) {
  run_command("sh " + shell_quote(fixture_path("make_signing_keys.sh")) + " " +
              shell_quote(dir.string()));
}

std::string SigningKeys::public_key(const std::string& key) const {
  return read_file(dir_ / (key + ".pub"));
}

std::string SigningKeys::sign(std::string_view bytes, const std::string& trusted_comment,
                              SignatureForm form, const std::string& key) const {
  static std::atomic<int> counter{0};
  // The counter is shared by all instances and atomic, so each call gets its own message file and
  // no earlier signature is overwritten.
  const auto file = dir_ / ("message-" + std::to_string(counter++));
  write_file(file, bytes);
  return sign_file(file, trusted_comment, form, key);
}

std::string SigningKeys::sign_file(const std::filesystem::path& file,
                                   const std::string& trusted_comment, SignatureForm form,
                                   const std::string& key) const {
  const std::string sig = file.string() + ".minisig";
  // Input comes from /dev/null, so a prompt meets end of input instead of hanging the test.
  run_command(std::string("minisign -S -q") + (form == SignatureForm::Legacy ? " -l" : "") +
              " -s " + shell_quote((dir_ / (key + ".key")).string()) + " -m " +
              shell_quote(file.string()) + " -x " + shell_quote(sig) + " -t " +
              shell_quote(trusted_comment) + " </dev/null");
  return read_file(sig);
}

const SigningKeys& test_signing_keys() {
  // Held by plain pointers, so no destructor runs at exit and the keys stay usable from other
  // static objects' destructors.
  static const TempFolder* folder = new TempFolder();  // left for the process's end
  static const SigningKeys* keys = new SigningKeys(folder->path());
  return *keys;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  // The span borrows the text's memory, so the text must outlive it.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace vantorelle::testing
