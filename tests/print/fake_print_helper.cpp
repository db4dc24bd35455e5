// A print helper that speaks the window's protocol as BANKWRIGHT_FAKE_HELPER says, to stage what
// a helper stuck in libcups, a crashed one or a garbled one does. It appends what it was asked
// and which descriptors it has to the file BANKWRIGHT_FAKE_HELPER_LOG names.
#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "print/message_channel.h"
#include "print/print_protocol.h"

namespace {

using namespace bw;
namespace protocol = print_protocol;

// Opens the log in append mode for each line and closes it at the end of the statement. The line
// is therefore in the file before a mode that hangs gets killed, and a print helper and a cancel
// helper can write to one log in turn.
void Log(const std::string& line) {
    const char* path = std::getenv("BANKWRIGHT_FAKE_HELPER_LOG");
    if (path == nullptr) return;
    std::ofstream(path, std::ios::app) << line << '\n';
}

// Joins the numbers under /proc/self/fd with commas, such as "0,1,2", leaving out the dot entries
// and the descriptor that opendir itself holds.
std::string OpenDescriptors() {
    std::string list;
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) return "?";
    const int own = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
        list += std::string(list.empty() ? "" : ",") + entry->d_name;
    }
    ::closedir(fds);
    return list;
}

// pause() returns after a handled signal, hence the loop: only a signal that ends the process gets
// out.
[[noreturn]] void Hang() {
    for (;;) ::pause();
}

// Far enough off that the chosen mode, not a timeout here, decides how a run ends.
const auto kFar = protocol::Clock::now() + std::chrono::hours(1);

// Answers the destination, takes the document, names job 7 on "PDF".
bool UpToTheJob(MessageChannel& window) {
    window.send(protocol::Destination{PrintMedia{21000, 29700, 500, 600, 700, 800}}, kFar);
    const auto message = window.receive(kFar);
    const auto* document = message ? std::get_if<protocol::Document>(&*message) : nullptr;
    if (document == nullptr) return false;
    Log("document " + std::to_string(document->pdf.size()));
    window.send(protocol::Job{7, "PDF"}, kFar);
    return true;
}

// Modes tested before UpToTheJob end or hang without taking the document. The others need the job
// named first; a mode not listed then exits with 0 and gives no result.
int Print(const std::string& mode, MessageChannel& window) {
    if (mode == "silent") Hang();
    if (mode == "exit") return 0;
    // Written past the channel, which sends only well-formed messages: the byte 09h, then seven
    // letters. Hanging afterwards keeps the stream open, so its end cannot be what makes the
    // window give up.
    if (mode == "garbage") {
        (void)!::write(1, "\x09garbage", 8);
        Hang();
    }
    if (mode == "no-printer") {
        window.send(protocol::Result{PrintResult::NoPrinter}, kFar);
        return 0;
    }
    if (mode == "never-reads") {
        window.send(protocol::Destination{}, kFar);
        Hang();
    }
    if (mode == "leaves") {
        window.send(protocol::Destination{}, kFar);
        return 0;
    }
    if (!UpToTheJob(window)) return 1;
    if (mode == "ok") {
        window.send(protocol::Result{PrintResult::Ok}, kFar);
    } else if (mode == "cancelled") {
        // Cancelled goes out before the result and settles the job. The same JobFailed alone, as
        // in "failed", leaves the job for a second helper to cancel.
        window.send(protocol::Cancelled{}, kFar);
        window.send(protocol::Result{PrintResult::JobFailed}, kFar);
    } else if (mode == "failed") {
        window.send(protocol::Result{PrintResult::JobFailed}, kFar);
    } else if (mode == "job-then-hang" || mode == "job-then-hang-and-cancel-hangs") {
        Hang();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto command = protocol::ParseCommandLine(arguments);
    const char* modeVariable = std::getenv("BANKWRIGHT_FAKE_HELPER");
    const std::string mode = modeVariable != nullptr ? modeVariable : "";
    if (!command) {
        Log("bad command line");
        return 2;
    }
    MessageChannel window(0, 1);
    if (const auto* cancel = std::get_if<protocol::CancelCommand>(&*command)) {
        // Logged before the possible hang, so the request is on record even if this helper is
        // killed.
        Log("cancel " + cancel->destination + " " + std::to_string(cancel->job));
        if (mode == "job-then-hang-and-cancel-hangs") Hang();
        return 0;
    }
    const auto& print = std::get<protocol::PrintCommand>(*command);
    Log("print " + print.server + " " + std::to_string(print.port) + " fds " + OpenDescriptors());
    return Print(mode, window);
}
