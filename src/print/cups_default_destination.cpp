#include "print/cups_default_destination.h"

#include <cstring>

#include "print/cups_connection.h"
#include "print/cups_library.h"
#include "print/server_addresses.h"

namespace bw {

namespace {

// A job the command created and then gave up on is cancelled over a connection of its own,
// which may outlast the command's deadline by this much at most.
constexpr std::chrono::seconds kCancelTimeLimit{1};

// A GUI has no terminal to ask for a password on; a server that wants one refuses the job.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// Cancels `job` over a connection of its own to one of `addresses`, by `deadline`.
bool CancelOverOwnConnection(const CupsLibrary& cups, const std::string& server, int port,
                             const ServerAddresses& addresses, const char* destination, int job,
                             std::chrono::steady_clock::time_point deadline) {
    const CupsConnection connection(cups, server, port, addresses, deadline);
    if (connection.http() == nullptr) return false;
    cups.cupsCancelJob2(connection.http(), destination, job, 0);
    return connection.inTime();
}

}  // namespace

CupsDefaultDestination::CupsDefaultDestination(const CupsLibrary& cups, const std::string& server,
                                               int port, Clock::time_point deadline)
    : cups_(cups), server_(server), port_(port), deadline_(deadline) {
    cups_.cupsSetPasswordCB2(NoPassword, nullptr);
    if (!inTime()) {
        status_ = PrintResult::JobFailed;
        return;
    }
    addresses_ =
        std::make_unique<ServerAddresses>(ServerAddresses::LookUp(server_, port_, deadline_));
    if (addresses_->lookup() != ServerAddresses::Lookup::Found) {
        status_ = addresses_->lookup() == ServerAddresses::Lookup::OutOfTime
                      ? PrintResult::JobFailed
                      : failure(PrintResult::NoPrinter);
        return;
    }
    connection_ = std::make_unique<CupsConnection>(cups_, server_, port_, *addresses_, deadline_);
    // Refused, no socket: there is no printing service to print on.
    if (connection_->http() == nullptr) {
        status_ = connection_->watched() ? failure(PrintResult::NoPrinter) : PrintResult::JobFailed;
        return;
    }
    http_t* const http = connection_->http();

    // Each step counts only when it ended in time: after a cut, libcups may report a stale
    // status.
    dest_ = cups_.cupsGetNamedDest(http, nullptr, nullptr);
    if (dest_ == nullptr || !inTime()) {
        status_ = failure(PrintResult::NoPrinter);
        return;
    }
    const char* accepting =
        cups_.cupsGetOption("printer-is-accepting-jobs", dest_->num_options, dest_->options);
    if (accepting != nullptr && std::strcmp(accepting, "true") != 0) {
        status_ = PrintResult::JobFailed;
        return;
    }
    info_ = cups_.cupsCopyDestInfo(http, dest_);
    status_ = info_ != nullptr && inTime() ? PrintResult::Ok : PrintResult::JobFailed;
}

CupsDefaultDestination::~CupsDefaultDestination() {
    if (info_ != nullptr) cups_.cupsFreeDestInfo(info_);
    if (dest_ != nullptr) cups_.cupsFreeDests(1, dest_);
}

PrintResult CupsDefaultDestination::failure(PrintResult beforeDeadline) const {
    return inTime() ? beforeDeadline : PrintResult::JobFailed;
}

std::optional<CupsDefaultDestination::Media> CupsDefaultDestination::defaultMedia() const {
    if (status_ != PrintResult::Ok || !inTime()) return std::nullopt;
    cups_size_t size{};
    if (!cups_.cupsGetDestMediaDefault(connection_->http(), dest_, info_, CUPS_MEDIA_FLAGS_DEFAULT,
                                       &size) ||
        !inTime() || size.width <= 0 || size.length <= 0) {
        return std::nullopt;
    }
    return Media{size.width, size.length, size.left, size.bottom, size.right, size.top};
}

PrintResult CupsDefaultDestination::submitPdf(const std::string& title, std::string_view pdf,
                                              const JobEvents& events) {
    if (status_ != PrintResult::Ok || !inTime()) return PrintResult::JobFailed;
    status_ = PrintResult::JobFailed;  // one job per destination
    const std::string resource = postResource();
    if (resource.empty()) return PrintResult::JobFailed;
    http_t* const http = connection_->http();
    int job = 0;
    cups_.cupsCreateDestJob(http, dest_, info_, &job, title.c_str(), 0, nullptr);
    // No job id, no job to cancel: the server either made none or never said which.
    if (job == 0) return PrintResult::JobFailed;
    if (events.created) events.created(job, dest_->name);

    bool sent = false;
    if (inTime() &&
        cups_.cupsStartDestDocument(http, dest_, info_, job, title.c_str(), CUPS_FORMAT_PDF, 0,
                                    nullptr, 1) == HTTP_STATUS_CONTINUE) {
        const bool written =
            cups_.cupsWriteRequestData(http, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
        // Reading the server's answer even after a failed write leaves the connection ready for
        // the cancel below. Only an answer that came counts: when the connection ends without
        // one, libcups still reports Create-Job's status as the last.
        ipp_t* const answer = cups_.cupsGetResponse(http, resource.c_str());
        const bool accepted =
            answer != nullptr && cups_.ippGetStatusCode(answer) < IPP_STATUS_REDIRECTION_OTHER_SITE;
        cups_.ippDelete(answer);
        sent = written && accepted && inTime();
    }
    if (sent) return PrintResult::Ok;
    if (cancel(job) && events.cancelled) events.cancelled();
    return PrintResult::JobFailed;
}

std::string CupsDefaultDestination::postResource() const {
    // The path libcups posts the destination's requests to, from the same URI it uses.
    const char* uri =
        cups_.cupsGetOption("printer-uri-supported", dest_->num_options, dest_->options);
    if (uri == nullptr) uri = cups_.cupsGetOption("device-uri", dest_->num_options, dest_->options);
    if (uri == nullptr) return {};
    char scheme[32];
    char user[256];
    char host[256];
    int port = 0;
    char resource[1024];
    if (cups_.httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof(scheme), user, sizeof(user),
                              host, sizeof(host), &port, resource,
                              sizeof(resource)) < HTTP_URI_STATUS_OK) {
        return {};
    }
    return resource;
}

bool CupsDefaultDestination::cancel(int job) {
    if (inTime()) {
        cups_.cupsCancelJob2(connection_->http(), dest_->name, job, 0);
        // The server answered in time, whatever it said: asking again changes nothing.
        if (inTime()) return true;
    }
    // The command's connection was cut at the deadline; the cancel gets one of its own.
    connection_.reset();
    return CancelOverOwnConnection(cups_, server_, port_, *addresses_, dest_->name, job,
                                   deadline_ + kCancelTimeLimit);
}

bool CancelJobOnItsOwnConnection(const CupsLibrary& cups, const std::string& server, int port,
                                 const std::string& destination, int job,
                                 std::chrono::steady_clock::time_point deadline) {
    cups.cupsSetPasswordCB2(NoPassword, nullptr);
    const ServerAddresses addresses = ServerAddresses::LookUp(server, port, deadline);
    if (addresses.lookup() != ServerAddresses::Lookup::Found) return false;
    return CancelOverOwnConnection(cups, server, port, addresses, destination.c_str(), job,
                                   deadline);
}

}  // namespace bw
