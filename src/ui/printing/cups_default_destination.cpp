/*
 * Holds one connection to a print server, the default destination found there and its details, and
 * sends a PDF to it as a single job. The constructor does the whole setup and records the outcome
 * in status_; the media query and the submission refuse to run unless that outcome is Printed. One
 * deadline, set by the caller, covers setup and submission alike: it is checked between calls, and
 * by a callback while a call waits.
 */
#include "ui/printing/cups_default_destination.h"

#include <algorithm>
#include <cstring>

#include "ui/printing/cups_library.h"

namespace bw {

namespace {

// How often a wait on the server checks the deadline.
constexpr double kPollSeconds = 0.1;

// A GUI has no terminal to ask for a password on; a server that wants one refuses the job.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

}  // namespace

CupsDefaultDestination::CupsDefaultDestination(const CupsLibrary& cups, const std::string& server,
                                               int port, Clock::time_point deadline)
    : cups_(cups), deadline_(deadline) {
    cups_.cupsSetPasswordCB2(NoPassword, nullptr);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0) {
        status_ = PrintResult::JobFailed;
        return;
    }
    http_ = cups_.httpConnect2(server.c_str(), port, nullptr, AF_UNSPEC, cups_.cupsEncryption(), 1,
                               static_cast<int>(std::min<long long>(left, 1 << 30)), nullptr);
    // Refused, no socket, no such host: there is no printing service to print on.
    if (http_ == nullptr) {
        status_ = failure(PrintResult::NoPrinter);
        return;
    }
    // The connection keeps `this` for the callback, so the object must stay at the same address
    // until httpClose().
    cups_.httpSetTimeout(http_, kPollSeconds, &CupsDefaultDestination::StillInTime, this);

    dest_ = cups_.cupsGetNamedDest(http_, nullptr, nullptr);
    if (dest_ == nullptr) {
        status_ = failure(PrintResult::NoPrinter);
        return;
    }
    // A destination without this option counts as accepting; a value such as "false" gives
    // JobFailed rather than NoPrinter, since a printer does exist.
    const char* accepting =
        cups_.cupsGetOption("printer-is-accepting-jobs", dest_->num_options, dest_->options);
    if (accepting != nullptr && std::strcmp(accepting, "true") != 0) {
        status_ = PrintResult::JobFailed;
        return;
    }
    info_ = cups_.cupsCopyDestInfo(http_, dest_);
    // Printed here means ready to print: http_, dest_ and info_ are all set, and the other methods
    // rely on that after testing status_.
    status_ = info_ != nullptr && inTime() ? PrintResult::Printed : PrintResult::JobFailed;
}

// The null tests cover a constructor that returned early; the connection is closed last, after
// what was obtained over it.
CupsDefaultDestination::~CupsDefaultDestination() {
    if (info_ != nullptr) cups_.cupsFreeDestInfo(info_);
    if (dest_ != nullptr) cups_.cupsFreeDests(1, dest_);
    if (http_ != nullptr) cups_.httpClose(http_);
}

int CupsDefaultDestination::StillInTime(_http_s*, void* self) {
    return static_cast<const CupsDefaultDestination*>(self)->inTime() ? 1 : 0;
}

// Past the deadline an error may only mean that the wait was cut off, so it is not taken as a
// missing printer.
PrintResult CupsDefaultDestination::failure(PrintResult beforeDeadline) const {
    return inTime() ? beforeDeadline : PrintResult::JobFailed;
}

std::optional<CupsDefaultDestination::Media> CupsDefaultDestination::defaultMedia() const {
    if (status_ != PrintResult::Printed || !inTime()) return std::nullopt;
    cups_size_t size{};
    if (!cups_.cupsGetDestMediaDefault(http_, dest_, info_, CUPS_MEDIA_FLAGS_DEFAULT, &size) ||
        size.width <= 0 || size.length <= 0) {
        return std::nullopt;
    }
    return Media{size.width, size.length, size.left, size.bottom, size.right, size.top};
}

PrintResult CupsDefaultDestination::submitPdf(const std::string& title, std::string_view pdf) {
    if (status_ != PrintResult::Printed || !inTime()) return PrintResult::JobFailed;
    int job = 0;
    cups_.cupsCreateDestJob(http_, dest_, info_, &job, title.c_str(), 0, nullptr);
    // The job number, not the returned status, tells whether there is a job to fill or cancel.
    if (job == 0) return PrintResult::JobFailed;

    bool sent = false;
    if (inTime() &&
        cups_.cupsStartDestDocument(http_, dest_, info_, job, title.c_str(), CUPS_FORMAT_PDF, 0,
                                    nullptr, 1) == HTTP_STATUS_CONTINUE) {
        const bool written =
            cups_.cupsWriteRequestData(http_, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
        // Finishing reads the server's answer even after a failed write, which leaves the
        // connection ready for the cancel below.
        const ipp_status_t finished = cups_.cupsFinishDestDocument(http_, dest_, info_);
        sent = written && finished < IPP_STATUS_REDIRECTION_OTHER_SITE;
    }
    if (sent) return PrintResult::Printed;
    // Withdraws a job left without its complete document; past the deadline this is skipped, as it
    // would be one more wait on the server.
    if (inTime()) cups_.cupsCancelJob2(http_, dest_->name, job, 0);
    return PrintResult::JobFailed;
}

}  // namespace bw
