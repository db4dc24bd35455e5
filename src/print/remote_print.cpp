#include "print/remote_print.h"

#include <exception>
#include <type_traits>
#include <variant>

namespace bw {

namespace {

// A job left unsettled is cancelled by a helper that may outlast the deadline by this much.
constexpr std::chrono::seconds kCancelTimeLimit{1};

}  // namespace

RemotePrint::RemotePrint(const PrintTarget& target, Clock::time_point deadline)
    : target_(target), deadline_(deadline) {
    if (Clock::now() >= deadline_) {
        status_ = PrintResult::JobFailed;
        finished_ = true;
        return;
    }
    child_ = std::make_unique<PrintChild>(
        target_.helper,
        print_protocol::CommandLine(print_protocol::PrintCommand{
            target_.library, target_.server, target_.port, deadline_, target_.title}));
    // Without its helper this process has no way to a printing service.
    if (!child_->started()) {
        status_ = PrintResult::NoPrinter;
        finished_ = true;
        return;
    }
    const auto answer = child_->receive(deadline_);
    if (const auto* destination =
            answer ? std::get_if<print_protocol::Destination>(&*answer) : nullptr) {
        status_ = PrintResult::Ok;
        media_ = destination->media;
        return;
    }
    if (answer) take(*answer);
    // Ok before the destination is no answer the helper gives.
    status_ =
        result_ && result_->result != PrintResult::Ok ? result_->result : PrintResult::JobFailed;
    finish();
}

RemotePrint::~RemotePrint() {
    // A helper still waiting for its document has made no job: it is ended at once.
    if (!finished_) deadline_ = Clock::now();
    try {
        finish();
    } catch (const std::exception&) {
        // Out of memory: the helper is still killed and reaped with child_; only a cancel is lost.
    }
}

PrintResult RemotePrint::submitPdf(std::string_view pdf) {
    if (status_ != PrintResult::Ok || finished_) return PrintResult::JobFailed;
    status_ = PrintResult::JobFailed;  // one job per destination
    child_->send(print_protocol::Document{std::string(pdf)}, deadline_);
    finish();
    media_.reset();
    return result_ && result_->result == PrintResult::Ok ? PrintResult::Ok : PrintResult::JobFailed;
}

void RemotePrint::take(const print_protocol::Message& message) {
    std::visit(
        [this](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, print_protocol::Job>) {
                if (!job_) job_ = m;
            } else if constexpr (std::is_same_v<M, print_protocol::Cancelled>) {
                settled_ = true;
            } else if constexpr (std::is_same_v<M, print_protocol::Result>) {
                if (!result_) result_ = m;
                if (m.result == PrintResult::Ok) settled_ = true;
            }
        },
        message);
}

void RemotePrint::finish() {
    if (finished_) return;
    finished_ = true;
    while (!result_) {
        const auto message = child_->receive(deadline_);
        if (!message) break;
        take(*message);
    }
    // A helper that garbles its answers has nothing more to say: it is ended at once.
    child_->end(child_->garbled() ? Clock::now() : deadline_);
    // What the helper sent before it ended still counts, up to its result: it reports Ok only
    // for a document the server accepted by the deadline.
    while (!result_) {
        const auto message = child_->receive(Clock::now());
        if (!message) break;
        take(*message);
    }
    child_.reset();
    cancelUnsettledJob();
}

void RemotePrint::cancelUnsettledJob() {
    if (!job_ || settled_) return;
    const auto until = deadline_ + kCancelTimeLimit;
    PrintChild cancel(target_.helper, print_protocol::CommandLine(print_protocol::CancelCommand{
                                          target_.library, target_.server, target_.port, until,
                                          job_->destination, job_->id}));
    cancel.end(until);
}

}  // namespace bw
