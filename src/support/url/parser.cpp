/*
 * Turns text and an optional base into a URL record or an error, with a state machine that reads
 * one byte at a time. The input is cleaned first; then run passes each byte, and finally an end
 * marker, to the method of the current state. These methods share the record being built, a text
 * buffer and the read pointer, and a state that leaves a byte for its successor steps the pointer
 * back. Absolute input goes through scheme, authority, host, port, path, query and fragment, while
 * relative input takes the leading parts from the base.
 */
#include "support/url/parser.h"

#include <cstdint>
#include <optional>
#include <string>

#include "support/url/ascii.h"
#include "support/url/host.h"
#include "support/url/path.h"
#include "support/url/percent_encoding.h"
#include "support/url/scheme.h"
#include "support/url/utf8.h"

namespace vantorelle::support::url::detail {
namespace {

// Bytes are read as 0 to 255, so -1 cannot be mistaken for one of them.
constexpr int kEof = -1;
// The pointer value "one before the first code point": states step back from 0 to it, and the
// loop's increment brings the pointer back to 0.
constexpr std::size_t kBeforeStart = static_cast<std::size_t>(-1);

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

bool is_c0_control_or_space(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

// The input as the parser reads it: without leading and trailing C0 controls and spaces, without
// tabs and newlines, and with ill-formed UTF-8 replaced.
std::string clean_input(std::string_view input) {
  while (!input.empty() && is_c0_control_or_space(input.front()))
    input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back()))
    input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  // Tabs and newlines go wherever they stand, so "ht\ntp:" reads as "http:". UTF-8 is checked
  // after that, because the removal can bring the bytes of one character together.
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r')
      out.push_back(c);
  }
  if (is_valid_utf8(out))
    return out;
  return sanitize_utf8(out);
}

class Parser {
 public:
  Parser(std::string input, const UrlRecord* base) : input_(std::move(input)), base_(base) {}

  Result<UrlRecord> run();

 private:
  int at(std::size_t i) const {
    return i < input_.size() ? static_cast<unsigned char>(input_[i]) : kEof;
  }
  std::string_view from(std::size_t i) const {
    return i < input_.size() ? std::string_view(input_).substr(i) : std::string_view();
  }
  bool special() const { return special_; }
  bool is_slash(int c) const { return c == '/' || (special_ && c == '\\'); }
  bool ends_authority(int c) const { return c == kEof || c == '?' || c == '#' || is_slash(c); }
  // The loop's increment then leaves the pointer on the current code point again.
  void back() { --pointer_; }
  void fail(std::string message) { failure_ = std::move(message); }
  // Scheme and special_ must change together, since the slash rules, host parsing and query
  // encoding depend on special_. Set the scheme through this method.
  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    special_ = is_special_scheme(url_.scheme);
  }

  void step(int c);
  void scheme_start_state(int c);
  void scheme_state(int c);
  void no_scheme_state(int c);
  void special_relative_or_authority_state(int c);
  void path_or_authority_state(int c);
  void relative_state(int c);
  void relative_slash_state(int c);
  void special_authority_slashes_state(int c);
  void special_authority_ignore_slashes_state(int c);
  void authority_state(int c);
  void host_state(int c);
  void port_state(int c);
  void file_state(int c);
  void file_slash_state(int c);
  void file_host_state(int c);
  void path_start_state(int c);
  void path_state(int c);
  void opaque_path_state(int c);
  void query_state(int c);
  void fragment_state(int c);

  bool parse_host_into_url(bool file);
  void start_query() {
    url_.query = std::string();
    state_ = State::query;
  }
  void start_fragment() {
    url_.fragment = std::string();
    state_ = State::fragment;
  }

  std::string input_;
  // Not owned, and null when there is no base. The relative states dereference it without a check,
  // because the states that lead to them have already tested it.
  const UrlRecord* base_;
  UrlRecord url_;
  bool special_ = false;
  State state_ = State::scheme_start;
  // Text collected by the current state. Each state expects to find it empty, except that
  // file_host_state leaves a drive letter in it for path_state.
  std::string buffer_;
  bool at_sign_seen_ = false;
  // True between '[' and ']' in a host, where a colon belongs to an IPv6 address and does not
  // start a port.
  bool inside_brackets_ = false;
  // Set by the first colon in the userinfo and kept across later '@' signs, so whatever follows
  // goes to the password.
  bool password_token_seen_ = false;
  std::size_t pointer_ = 0;
  bool restart_ = false;
  // A state reports an error by setting this and returning; run looks at it after each step and
  // stops.
  std::optional<std::string> failure_;
};

Result<UrlRecord> Parser::run() {
  for (pointer_ = 0;; ++pointer_) {
    step(at(pointer_));
    if (failure_)
      return make_error(*failure_);
    // This test has to come before the end test: "foo" is found not to be a scheme at the end of
    // the input, and must still be read again from the start.
    if (restart_) {
      restart_ = false;
      pointer_ = kBeforeStart;
      continue;
    }
    // With empty input and a base, scheme_start_state steps back from 0 to kBeforeStart. As an
    // unsigned value that lies beyond the input size, so without the first condition the loop
    // would end before no_scheme_state ran.
    if (pointer_ != kBeforeStart && pointer_ >= input_.size())
      break;
  }
  return std::move(url_);
}

void Parser::step(int c) {
  switch (state_) {
    case State::scheme_start:
      return scheme_start_state(c);
    case State::scheme:
      return scheme_state(c);
    case State::no_scheme:
      return no_scheme_state(c);
    case State::special_relative_or_authority:
      return special_relative_or_authority_state(c);
    case State::path_or_authority:
      return path_or_authority_state(c);
    case State::relative:
      return relative_state(c);
    case State::relative_slash:
      return relative_slash_state(c);
    case State::special_authority_slashes:
      return special_authority_slashes_state(c);
    case State::special_authority_ignore_slashes:
      return special_authority_ignore_slashes_state(c);
    case State::authority:
      return authority_state(c);
    case State::host:
      return host_state(c);
    case State::port:
      return port_state(c);
    case State::file:
      return file_state(c);
    case State::file_slash:
      return file_slash_state(c);
    case State::file_host:
      return file_host_state(c);
    case State::path_start:
      return path_start_state(c);
    case State::path:
      return path_state(c);
    case State::opaque_path:
      return opaque_path_state(c);
    case State::query:
      return query_state(c);
    case State::fragment:
      return fragment_state(c);
  }
}

void Parser::scheme_start_state(int c) {
  if (is_ascii_alpha(c)) {
    buffer_.push_back(to_ascii_lower(static_cast<char>(c)));
    state_ = State::scheme;
  } else {
    state_ = State::no_scheme;
    back();
  }
}

void Parser::scheme_state(int c) {
  if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
    buffer_.push_back(to_ascii_lower(static_cast<char>(c)));
    return;
  }
  if (c != ':') {
    // Not a scheme after all: read the whole input again as a relative URL.
    buffer_.clear();
    state_ = State::no_scheme;
    // Stepping back one byte would not do here, as several may have been collected: for "foo/bar"
    // the failure shows only at the '/'.
    restart_ = true;
    return;
  }
  set_scheme(std::move(buffer_));
  // A moved-from string has an unspecified value, so it is cleared explicitly for the next state.
  buffer_.clear();
  if (url_.scheme == "file") {
    state_ = State::file;
  } else if (special_ && base_ != nullptr && base_->scheme == url_.scheme) {
    state_ = State::special_relative_or_authority;
  } else if (special_) {
    state_ = State::special_authority_slashes;
  } else if (at(pointer_ + 1) == '/') {
    state_ = State::path_or_authority;
    ++pointer_;
  } else {
    url_.has_opaque_path = true;
    state_ = State::opaque_path;
  }
}

void Parser::no_scheme_state(int c) {
  if (base_ == nullptr)
    return fail("relative URL without a base");
  // A base with an opaque path has no segments to resolve against, so only a fragment may be
  // added; path and query are copied unchanged.
  if (base_->has_opaque_path) {
    if (c != '#')
      return fail("relative URL with a cannot-be-a-base base");
    set_scheme(base_->scheme);
    url_.has_opaque_path = true;
    url_.opaque_path = base_->opaque_path;
    url_.query = base_->query;
    start_fragment();
    return;
  }
  state_ = base_->scheme == "file" ? State::file : State::relative;
  // Nothing has been consumed yet; the next state must see this same byte.
  back();
}

void Parser::special_relative_or_authority_state(int c) {
  if (c == '/' && at(pointer_ + 1) == '/') {
    state_ = State::special_authority_ignore_slashes;
    ++pointer_;
  } else {
    state_ = State::relative;
    back();
  }
}

void Parser::path_or_authority_state(int c) {
  if (c == '/') {
    state_ = State::authority;
  } else {
    state_ = State::path;
    back();
  }
}

void Parser::relative_state(int c) {
  // The scheme must be set before is_slash is asked, since the answer for a backslash depends on
  // it.
  set_scheme(base_->scheme);
  if (is_slash(c)) {
    state_ = State::relative_slash;
    return;
  }
  url_.username = base_->username;
  url_.password = base_->password;
  url_.host = base_->host;
  url_.port = base_->port;
  url_.segments = base_->segments;
  url_.query = base_->query;
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    // The base query survives only if the input is empty or begins with '#'. A new path drops it
    // and replaces the last base segment: "c" against "/a/b?q" gives "/a/c".
    url_.query.reset();
    shorten_path(url_);
    state_ = State::path;
    back();
  }
}

void Parser::relative_slash_state(int c) {
  if (special_ && (c == '/' || c == '\\')) {
    state_ = State::special_authority_ignore_slashes;
  } else if (c == '/') {
    state_ = State::authority;
  } else {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
    state_ = State::path;
    back();
  }
}

void Parser::special_authority_slashes_state(int c) {
  if (c == '/' && at(pointer_ + 1) == '/') {
    ++pointer_;
  } else {
    back();
  }
  state_ = State::special_authority_ignore_slashes;
}

void Parser::special_authority_ignore_slashes_state(int c) {
  if (c != '/' && c != '\\') {
    state_ = State::authority;
    back();
  }
}

// Whether the text is userinfo or host is known only once '@' or the end of the authority is met,
// so it is buffered until then. At '@' it is userinfo; at the end it is read a second time as host
// and port.
void Parser::authority_state(int c) {
  if (c == '@') {
    // A further '@' shows that the previous one belonged to the userinfo, so it is put back in
    // encoded form: "a@b@c" gives the user "a%40b" and the host "c".
    if (at_sign_seen_)
      buffer_.insert(0, "%40");
    at_sign_seen_ = true;
    for (char b : buffer_) {
      // Only the first colon separates user and password; later ones are encoded into the
      // password, so "u:p:q" gives "p%3Aq".
      if (b == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_percent_encoded(password_token_seen_ ? url_.password : url_.username, b,
                             EncodeSet::userinfo);
    }
    buffer_.clear();
  } else if (ends_authority(c)) {
    if (at_sign_seen_ && buffer_.empty())
      return fail("empty host");
    // Read the host from where the userinfo ended.
    pointer_ -= buffer_.size() + 1;
    buffer_.clear();
    state_ = State::host;
  } else {
    buffer_.push_back(static_cast<char>(c));
  }
}

// Consumes the buffer. On failure the error is already recorded and the caller must leave the
// state as it is.
bool Parser::parse_host_into_url(bool file) {
  Result<Host> host = parse_host(buffer_, !special_);
  if (!host) {
    fail(host.message());
    return false;
  }
  if (file && host->kind == Host::Kind::domain && host->serialized == "localhost") {
    host->kind = Host::Kind::empty;
    host->serialized.clear();
  }
  url_.host = std::move(host.value());
  buffer_.clear();
  return true;
}

void Parser::host_state(int c) {
  // "[::1]:80" is split at the last colon alone, because the others stand inside the brackets.
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty())
      return fail("empty host");
    if (parse_host_into_url(false))
      state_ = State::port;
  } else if (ends_authority(c)) {
    // The byte that ended the host is left for path_start_state. An empty host is refused here for
    // special schemes only.
    back();
    if (special_ && buffer_.empty())
      return fail("empty host");
    if (parse_host_into_url(false))
      state_ = State::path_start;
  } else {
    if (c == '[')
      inside_brackets_ = true;
    if (c == ']')
      inside_brackets_ = false;
    buffer_.push_back(static_cast<char>(c));
  }
}

void Parser::port_state(int c) {
  if (is_ascii_digit(c)) {
    buffer_.push_back(static_cast<char>(c));
    return;
  }
  if (!ends_authority(c))
    return fail("invalid port number");
  if (!buffer_.empty()) {
    std::uint32_t port = 0;
    for (char d : buffer_) {
      port = port * 10 + static_cast<std::uint32_t>(d - '0');
      // Checking after each digit also prevents overflow: the largest value reached is 65535 * 10
      // + 9. Leading zeros do no harm, so "0080" is 80.
      if (port > 0xFFFF)
        return fail("invalid port number");
    }
    const auto value = static_cast<std::uint16_t>(port);
    if (default_port(url_.scheme) == value) {
      url_.port.reset();
    } else {
      url_.port = value;
    }
    buffer_.clear();
  }
  state_ = State::path_start;
  back();
}

void Parser::file_state(int c) {
  // Needed when a relative input arrives here through a file base, as no scheme has been set on
  // that path.
  set_scheme("file");
  url_.host = Host{};
  if (c == '/' || c == '\\') {
    state_ = State::file_slash;
  } else if (base_ != nullptr && base_->scheme == "file") {
    url_.host = base_->host;
    url_.segments = base_->segments;
    url_.query = base_->query;
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      url_.query.reset();
      if (!starts_with_windows_drive_letter(from(pointer_))) {
        shorten_path(url_);
      } else {
        url_.segments.clear();
      }
      state_ = State::path;
      back();
    }
  } else {
    state_ = State::path;
    back();
  }
}

void Parser::file_slash_state(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::file_host;
    return;
  }
  if (base_ != nullptr && base_->scheme == "file") {
    url_.host = base_->host;
    if (!starts_with_windows_drive_letter(from(pointer_)) && !base_->segments.empty() &&
        is_normalized_windows_drive_letter(base_->segments[0])) {
      url_.segments.push_back(base_->segments[0]);
    }
  }
  state_ = State::path;
  back();
}

void Parser::file_host_state(int c) {
  if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
    buffer_.push_back(static_cast<char>(c));
    return;
  }
  // Whichever state follows has to read the terminator itself.
  back();
  if (is_windows_drive_letter(buffer_)) {
    // A drive letter, not a host: the path state takes the buffer as its first segment.
    state_ = State::path;
  } else if (buffer_.empty()) {
    url_.host = Host{};
    state_ = State::path_start;
  } else if (parse_host_into_url(true)) {
    state_ = State::path_start;
  }
}

void Parser::path_start_state(int c) {
  if (special_) {
    state_ = State::path;
    if (c != '/' && c != '\\')
      back();
  } else if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    state_ = State::path;
    if (c != '/')
      back();
  }
}

void Parser::path_state(int c) {
  if (!(c == kEof || is_slash(c) || c == '?' || c == '#')) {
    append_percent_encoded(buffer_, static_cast<char>(c), EncodeSet::path);
    return;
  }
  // The buffer holds encoded bytes, but a '%' from the input is kept as it is, so "%2e" is
  // recognized as a dot. When no slash follows, an empty segment keeps the trailing slash:
  // "/a/b/.." gives "/a/".
  if (is_double_dot_segment(buffer_)) {
    shorten_path(url_);
    if (!is_slash(c))
      url_.segments.emplace_back();
  } else if (is_single_dot_segment(buffer_)) {
    if (!is_slash(c))
      url_.segments.emplace_back();
  } else {
    // "C|" becomes "C:" only as the first segment of a file URL. shorten_path and file_slash_state
    // look for the colon form alone.
    if (url_.scheme == "file" && url_.segments.empty() && is_windows_drive_letter(buffer_)) {
      buffer_[1] = ':';
    }
    url_.segments.push_back(std::move(buffer_));
  }
  buffer_.clear();
  if (c == '?')
    start_query();
  if (c == '#')
    start_fragment();
}

void Parser::opaque_path_state(int c) {
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    append_percent_encoded(url_.opaque_path, static_cast<char>(c), EncodeSet::c0_control);
  }
}

void Parser::query_state(int c) {
  // The query is encoded in one go when it ends, so the step with kEof is what stores a query that
  // closes the input.
  if (c == '#' || c == kEof) {
    append_percent_encoded(*url_.query, buffer_,
                           special_ ? EncodeSet::special_query : EncodeSet::query);
    buffer_.clear();
    if (c == '#')
      start_fragment();
  } else {
    buffer_.push_back(static_cast<char>(c));
  }
}

void Parser::fragment_state(int c) {
  // Nothing ends a fragment but the input itself; a further '#' is simply part of it.
  if (c != kEof)
    append_percent_encoded(*url_.fragment, static_cast<char>(c), EncodeSet::fragment);
}

}  // namespace

Result<UrlRecord> parse_url(std::string_view input, const UrlRecord* base) {
  return Parser(clean_input(input), base).run();
}

}  // namespace vantorelle::support::url::detail
