#pragma once

#include <optional>

#include "print/print_protocol.h"

namespace bw {

// Messages of the print protocol over descriptors someone else owns: read from `in`, written to
// `out` (the same descriptor for a socket). Nothing here waits past the deadline it is given, and
// a write to a peer that has gone fails instead of raising SIGPIPE.
class MessageChannel {
  public:
    using Clock = print_protocol::Clock;

    MessageChannel(int in, int out) : in_(in), out_(out) {}

    // Writes `message` whole by `deadline`. False when the peer had not taken all of it by then,
    // has gone, or the descriptor fails.
    bool send(const print_protocol::Message& message, Clock::time_point deadline);
    // The peer's next message, waiting for it until `deadline` at most (bytes already there are
    // read even when it has passed). nullopt when none came by then, the stream ended or is
    // malformed.
    std::optional<print_protocol::Message> receive(Clock::time_point deadline);
    // The peer sent what is no message of the protocol; nothing more is received.
    bool garbled() const { return decoder_.failed(); }

  private:
    bool sendBytes(const char* data, std::size_t size, Clock::time_point deadline);

    int in_;
    int out_;
    print_protocol::Decoder decoder_;
    bool ended_ = false;
};

}  // namespace bw
