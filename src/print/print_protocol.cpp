/*
 * Turns messages and commands into bytes or arguments and back, so that two processes can exchange
 * them. Encode picks a tag and payload by the message's type and frames them; Decoder gathers
 * stream bytes and cuts them back into messages, checking each header with SizeFits before the
 * payload is decoded. Commands travel as text arguments at fixed positions. Both directions must
 * change together, since each spells out the same layout.
 */
#include "print/print_protocol.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace bw::print_protocol {

namespace {

// These values travel as the first byte of a message, so both programs must agree on them. Zero is
// no tag and fails the stream like other unknown values.
enum Tag : unsigned char {
    kDestination = 1,
    kJob = 2,
    kCancelled = 3,
    kResult = 4,
    kDocument = 5,
};

constexpr std::size_t kHeaderSize = 5;
// One presence byte and six 4-byte numbers: 25 bytes, also when there is no media and the numbers
// are zeros.
constexpr std::size_t kMediaSize = 1 + 6 * 4;
// Larger than any printout of 64 names; a length beyond it is a broken stream.
constexpr std::size_t kMaxDocument = std::size_t{64} << 20;
constexpr std::size_t kMaxDestinationName = 1024;

// Most significant byte first, whatever the machine's own order: 300 is 0x12C and goes out as 00
// 00 01 2C.
void PutUint32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xffU);
    }
}

void PutInt32(std::string& out, int value) {
    PutUint32(out, static_cast<std::uint32_t>(value));
}

std::uint32_t GetUint32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Without the cast a byte of 0x80 or more could sign-extend and overwrite the higher bits
        // already gathered.
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

int GetInt32(std::string_view bytes, std::size_t at) {
    return static_cast<int>(static_cast<std::int32_t>(GetUint32(bytes, at)));
}

// A Job with id 7 on "lp" has a 6-byte payload, so it becomes 02, 00 00 00 06, 00 00 00 07 and the
// two letters, 11 bytes in all.
std::string Framed(Tag tag, std::string_view payload) {
    std::string out;
    out.reserve(kHeaderSize + payload.size());
    out += static_cast<char>(tag);
    PutUint32(out, static_cast<std::uint32_t>(payload.size()));
    out += payload;
    return out;
}

std::string EncodeMedia(const std::optional<PrintMedia>& media) {
    std::string out(1, media ? '\1' : '\0');
    const PrintMedia m = media.value_or(PrintMedia{});
    for (const int value : {m.width, m.length, m.left, m.bottom, m.right, m.top}) {
        PutInt32(out, value);
    }
    return out;
}

std::optional<PrintMedia> DecodeMedia(std::string_view payload) {
    if (payload[0] == '\0') return std::nullopt;
    return PrintMedia{GetInt32(payload, 1),  GetInt32(payload, 5),  GetInt32(payload, 9),
                      GetInt32(payload, 13), GetInt32(payload, 17), GetInt32(payload, 21)};
}

// Whether a payload of `size` bytes may follow `tag`; for a partial message, whether it still
// may once complete.
bool SizeFits(unsigned char tag, std::size_t size) {
    switch (tag) {
        case kDestination:
            return size == kMediaSize;
        case kJob:
            return size >= 4 && size <= 4 + kMaxDestinationName;
        case kCancelled:
            return size == 0;
        case kResult:
            return size == 1;
        case kDocument:
            return size <= kMaxDocument;
        default:
            return false;
    }
}

// The size must have passed SizeFits first: payload[0], the 4-byte reads and substr(4) rely on it.
// Text is copied out, so the message does not depend on the decoder's buffer.
std::optional<Message> DecodePayload(unsigned char tag, std::string_view payload) {
    switch (tag) {
        case kDestination:
            return Destination{DecodeMedia(payload)};
        case kJob:
            return Job{GetInt32(payload, 0), std::string(payload.substr(4))};
        case kCancelled:
            return Cancelled{};
        case kResult:
            switch (static_cast<unsigned char>(payload[0])) {
                case 0:
                    return Result{PrintResult::Ok};
                case 1:
                    return Result{PrintResult::NoPrinter};
                case 2:
                    return Result{PrintResult::JobFailed};
                default:
                    return std::nullopt;
            }
        case kDocument:
            return Document{std::string(payload)};
        default:
            return std::nullopt;
    }
}

// These bytes must match the cases in DecodePayload; they do not follow from the enum's own
// values. A value outside the enumerators is sent as JobFailed.
char ResultByte(PrintResult result) {
    switch (result) {
        case PrintResult::Ok:
            return '\0';
        case PrintResult::NoPrinter:
            return '\1';
        case PrintResult::JobFailed:
            return '\2';
    }
    return '\2';
}

// The whole text must be one number that fits: an empty text, "12x", " 12" and "+12" give nullopt,
// as does a value too large for Number.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string DeadlineText(Clock::time_point deadline) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count());
}

std::optional<Clock::time_point> ParseDeadline(std::string_view text) {
    const auto nanoseconds = ParseNumber<long long>(text);
    if (!nanoseconds) return std::nullopt;
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(*nanoseconds)));
}

}  // namespace

std::string Encode(const Message& message) {
    return std::visit(
        [](const auto& m) -> std::string {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, Destination>) {
                return Framed(kDestination, EncodeMedia(m.media));
            } else if constexpr (std::is_same_v<M, Job>) {
                std::string payload;
                PutInt32(payload, m.id);
                // Cut to 1024 bytes, since SizeFits refuses a longer name and the receiver would
                // then fail the whole stream.
                payload += m.destination.substr(0, kMaxDestinationName);
                return Framed(kJob, payload);
            } else if constexpr (std::is_same_v<M, Cancelled>) {
                return Framed(kCancelled, {});
            } else if constexpr (std::is_same_v<M, Result>) {
                return Framed(kResult, std::string(1, ResultByte(m.result)));
            } else {
                return Framed(kDocument, m.pdf);
            }
        },
        message);
}

void Decoder::feed(std::string_view bytes) {
    if (failed_) return;
    // Drop what was returned already before the buffer grows.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_ += bytes;
    // Checked as soon as the header is in, so a wrong length fails before its payload is gathered:
    // a Result announcing 2 bytes fails once its fifth byte is there. This looks at the oldest
    // message; next() checks those behind it.
    if (buffer_.size() >= kHeaderSize) {
        const auto tag = static_cast<unsigned char>(buffer_[0]);
        const std::uint32_t size = GetUint32(buffer_, 1);
        if (!SizeFits(tag, size)) failed_ = true;
    }
}

std::optional<Message> Decoder::next() {
    if (failed_) return std::nullopt;
    const std::string_view rest = std::string_view(buffer_).substr(start_);
    if (rest.size() < kHeaderSize) return std::nullopt;
    const auto tag = static_cast<unsigned char>(rest[0]);
    const std::uint32_t size = GetUint32(rest, 1);
    if (!SizeFits(tag, size)) {
        failed_ = true;
        return std::nullopt;
    }
    // Part of the payload is still to come. Nothing is consumed, so the same header is read again
    // on the next call. The subtraction cannot wrap, as at least a header is there.
    if (rest.size() - kHeaderSize < size) return std::nullopt;
    std::optional<Message> message = DecodePayload(tag, rest.substr(kHeaderSize, size));
    if (!message) {
        failed_ = true;
        return std::nullopt;
    }
    // Only the offset moves, by 6 bytes for a Result; feed() erases the returned bytes in one go,
    // however many messages they held.
    start_ += kHeaderSize + size;
    return message;
}

std::vector<std::string> CommandLine(const Command& command) {
    if (const auto* print = std::get_if<PrintCommand>(&command)) {
        return {"print",
                print->library,
                print->server,
                std::to_string(print->port),
                DeadlineText(print->deadline),
                print->title};
    }
    const auto& cancel = std::get<CancelCommand>(command);
    return {"cancel",
            cancel.library,
            cancel.server,
            std::to_string(cancel.port),
            DeadlineText(cancel.deadline),
            cancel.destination,
            std::to_string(cancel.job)};
}

std::optional<Command> ParseCommandLine(const std::vector<std::string_view>& arguments) {
    // Covers the indexes up to 5; index 6 is read only once the count is known to be 7.
    if (arguments.size() < 6) return std::nullopt;
    const auto port = ParseNumber<int>(arguments[3]);
    const auto deadline = ParseDeadline(arguments[4]);
    if (!port || *port < 0 || *port > std::numeric_limits<std::uint16_t>::max() || !deadline) {
        return std::nullopt;
    }
    const std::string library(arguments[1]);
    const std::string server(arguments[2]);
    if (arguments[0] == "print" && arguments.size() == 6) {
        return PrintCommand{library, server, *port, *deadline, std::string(arguments[5])};
    }
    if (arguments[0] == "cancel" && arguments.size() == 7) {
        const auto job = ParseNumber<int>(arguments[6]);
        if (!job || *job <= 0) return std::nullopt;
        return CancelCommand{library, server, *port, *deadline, std::string(arguments[5]), *job};
    }
    return std::nullopt;
}

}  // namespace bw::print_protocol
