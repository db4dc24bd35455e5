// bankwright-print-helper: makes every call into libcups for one print of the window, which
// starts it and ends it at the command's deadline. Its standard input and output are a socket to
// the window carrying the print protocol. Not meant to be run by hand.
#include <csignal>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "print/cups_default_destination.h"
#include "print/cups_library.h"
#include "print/message_channel.h"
#include "print/print_protocol.h"

namespace {

using namespace bw;
namespace protocol = print_protocol;

// The server and port a command names, the system's where it names none.
void ResolveServer(const CupsLibrary& cups, std::string& server, int& port) {
    if (server.empty()) {
        const char* system = cups.cupsServer();
        server = system != nullptr ? system : "";
    }
    if (port == 0) port = cups.ippPort();
}

// The whole print: the destination, then the document the window sends, then the job. Every
// answer goes to the window as soon as it is known.
int Print(protocol::PrintCommand command, MessageChannel& window) {
    const CupsLibrary* cups = CupsLibrary::Get(command.library);
    if (cups == nullptr) {
        window.send(protocol::Result{PrintResult::NoPrinter}, command.deadline);
        return 0;
    }
    ResolveServer(*cups, command.server, command.port);
    CupsDefaultDestination destination(*cups, command.server, command.port, command.deadline);
    if (destination.status() != PrintResult::Ok) {
        window.send(protocol::Result{destination.status()}, command.deadline);
        return 0;
    }
    if (!window.send(protocol::Destination{destination.defaultMedia()}, command.deadline)) {
        return 0;
    }
    const auto message = window.receive(command.deadline);
    const auto* document = message ? std::get_if<protocol::Document>(&*message) : nullptr;
    if (document == nullptr) {
        window.send(protocol::Result{PrintResult::JobFailed}, command.deadline);
        return 0;
    }
    CupsDefaultDestination::JobEvents events;
    events.created = [&](int job, const std::string& name) {
        window.send(protocol::Job{job, name}, command.deadline);
    };
    events.cancelled = [&] { window.send(protocol::Cancelled{}, command.deadline); };
    const PrintResult result = destination.submitPdf(command.title, document->pdf, events);
    window.send(protocol::Result{result}, command.deadline);
    return 0;
}

// Only the cancel of a job the print left unsettled.
int Cancel(protocol::CancelCommand command, MessageChannel& window) {
    const CupsLibrary* cups = CupsLibrary::Get(command.library);
    if (cups == nullptr) return 0;
    ResolveServer(*cups, command.server, command.port);
    if (CancelJobOnItsOwnConnection(*cups, command.server, command.port, command.destination,
                                    command.job, command.deadline)) {
        window.send(protocol::Cancelled{}, command.deadline);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A window that has gone shows as a failed write, and a server that hangs up as libcups's
    // own error.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const auto command = protocol::ParseCommandLine(arguments);
    if (!command) return 2;
    MessageChannel window(0, 1);
    if (const auto* print = std::get_if<protocol::PrintCommand>(&*command)) {
        return Print(*print, window);
    }
    return Cancel(std::get<protocol::CancelCommand>(*command), window);
}
