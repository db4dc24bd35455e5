/*
 * Holds the messages and command lines that pass between the window and its print helper to their
 * round trips and refusals. Encode's bytes go through a Decoder in pieces of chosen sizes and must
 * come out as equal messages in the same order. Hand-written byte strings that break the format
 * must put the decoder into a failure that lasts. Command lines are built by CommandLine and
 * parsed back by ParseCommandLine, which must also refuse arguments that are nearly right.
 */
#include "print/print_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace bw::print_protocol;
using namespace std::string_literals;

// Drains the decoder after each piece, because one piece can complete several messages. `piece`
// must be above 0 or the loop never advances; substr shortens the last piece to what is left.
std::vector<Message> Decoded(const std::string& bytes, std::size_t piece, bool* failed) {
    Decoder decoder;
    std::vector<Message> messages;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        decoder.feed(std::string_view(bytes).substr(at, piece));
        while (auto message = decoder.next()) messages.push_back(*message);
    }
    *failed = decoder.failed();
    return messages;
}

// Includes edge values: the largest 32-bit job id, a negative media field, empty strings, and a
// document whose zero byte survives only because the s suffix keeps the literal's full length.
const std::vector<Message> kEveryKind = {
    Destination{},
    Destination{bw::PrintMedia{21000, 29700, 635, 1270, 0, -1}},
    Job{2147483647, "Büro PDF"},
    Job{1, ""},
    Cancelled{},
    Result{bw::PrintResult::Ok},
    Result{bw::PrintResult::NoPrinter},
    Result{bw::PrintResult::JobFailed},
    Document{"%PDF-1.4\0\xff\n"s},
    Document{""},
};

// Every message comes back as it was sent, in order, however the stream is cut into reads.
TEST(PrintProtocol, MessagesSurviveAnyCutOfTheStream) {
    std::string stream;
    for (const Message& message : kEveryKind) stream += Encode(message);
    // A header is five bytes, a tag and a four-byte length, so pieces of 1 and 3 cut through it, 7
    // runs past it into what follows, and the last size delivers everything in one feed.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
        SCOPED_TRACE(piece);
        // Starts as the opposite of what is expected, so the check passes only if Decoded has set
        // it.
        bool failed = true;
        EXPECT_EQ(Decoded(stream, piece, &failed), kEveryKind);
        EXPECT_FALSE(failed);
    }
}

TEST(PrintProtocol, AnIncompleteMessageIsNoMessageYet) {
    const std::string bytes = Encode(Job{7, "PDF"});
    Decoder decoder;
    decoder.feed(std::string_view(bytes).substr(0, bytes.size() - 1));
    EXPECT_FALSE(decoder.next());
    EXPECT_FALSE(decoder.failed());
    decoder.feed(std::string_view(bytes).substr(bytes.size() - 1));
    EXPECT_EQ(decoder.next(), Message(Job{7, "PDF"}));
}

// A broken stream stops decoding for good: a message after it is never taken for one.
TEST(PrintProtocol, MalformedStreamsFailAndStayFailed) {
    // Each string is a tag, a length with its high byte first, then the payload:
    // "\x01\0\0\0\x02\1\0" is tag 1, length 2 and the bytes 01h 00h.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"unknown tag", "\x09\0\0\0\0"s},
        {"no tag", "\0\0\0\0\0"s},
        {"destination of the wrong size", "\x01\0\0\0\x02\1\0"s},
        {"job without its id", "\x02\0\0\0\x03\0\0\0"s},
        {"cancel with a payload", "\x03\0\0\0\x01x"s},
        {"unknown result", "\x04\0\0\0\x01\x03"s},
        {"result of two bytes", "\x04\0\0\0\x02\0\0"s},
        // Refused from its header: nothing that large is ever waited for.
        {"document of 4 GiB", "\x05\xff\xff\xff\xff"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool failed = false;
        // The valid message at the end would show up in the list if the decoder picked up the
        // stream again after the error.
        const std::string stream = c.bytes + Encode(Result{bw::PrintResult::Ok});
        EXPECT_EQ(Decoded(stream, 1, &failed), std::vector<Message>{});
        EXPECT_TRUE(failed);
    }
}

TEST(PrintProtocol, CommandLinesRoundTrip) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    const std::vector<Command> commands = {
        PrintCommand{"libcups.so.2", "", 0, deadline, "D50 Patch Set Names"},
        PrintCommand{"/opt/lib/libcups.so.2", "/run/cups/cups.sock", 631, deadline, ""},
        CancelCommand{"libcups.so.2", "printer.test", 65535, deadline, "Büro PDF", 42},
    };
    for (const Command& command : commands) {
        // `line` has to stay alive while `arguments` is in use, since the views point into its
        // strings.
        const std::vector<std::string> line = CommandLine(command);
        const std::vector<std::string_view> arguments(line.begin(), line.end());
        EXPECT_EQ(ParseCommandLine(arguments), command);
    }
}

TEST(PrintProtocol, CommandLinesThatNameNoCommandAreRefused) {
    // Apart from the empty one, each line strays in one place from a valid form: too few or too
    // many arguments, an unknown verb, a port of 65536, one past the highest, or a job id of 0.
    // The empty server name is not the fault, as the round trip above accepts it.
    const std::vector<std::vector<std::string_view>> lines = {
        {},
        {"print", "libcups.so.2", "", "0", "100"},
        {"print", "libcups.so.2", "", "0", "100", "title", "extra"},
        {"scan", "libcups.so.2", "", "0", "100", "title"},
        {"print", "libcups.so.2", "", "65536", "100", "title"},
        {"print", "libcups.so.2", "", "-1", "100", "title"},
        {"print", "libcups.so.2", "", "631", "soon", "title"},
        {"print", "libcups.so.2", "", "631x", "100", "title"},
        {"cancel", "libcups.so.2", "", "631", "100", "PDF", "0"},
        {"cancel", "libcups.so.2", "", "631", "100", "PDF"},
    };
    for (const auto& line : lines) EXPECT_FALSE(ParseCommandLine(line));
}

}  // namespace
