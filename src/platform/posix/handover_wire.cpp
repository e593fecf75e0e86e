/*
 * Builds the bytes of one message: the kind in 8 bytes, the payload length in 4, then the payload,
 * as the server's `read_some()` takes them apart.
 */
#include "platform/posix/handover_wire.h"
#include "platform/handover_socket.h"

namespace vantorelle::platform {

std::string encode_handover_message(const HandoverMessage& message) {
  std::string bytes;
  bytes.reserve(handover_header_size + message.payload.size());
  posix::append_le(bytes, message.kind, 8);
  posix::append_le(bytes, static_cast<std::uint32_t>(message.payload.size()), 4);
  bytes += message.payload;
  return bytes;
}

}  // namespace vantorelle::platform
