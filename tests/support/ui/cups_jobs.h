#pragma once

#include <cups/cups.h>

#include <QString>
#include <map>

// The jobs a queue of the private test server knows, finished and cancelled ones included, as
// job id -> job state. Asked through libcups on the server CUPS_SERVER names.
inline std::map<int, ipp_jstate_t> JobsOf(const QString& queue) {
    std::map<int, ipp_jstate_t> states;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                10000, nullptr);
    if (http == nullptr) return states;
    cups_job_t* jobs = nullptr;
    const QByteArray name = queue.toUtf8();
    const int count = cupsGetJobs2(http, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i) states[jobs[i].id] = jobs[i].state;
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return states;
}

// The name of the default destination the server itself names, or empty.
inline QString ServerDefaultDestination() {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                10000, nullptr);
    if (http == nullptr) return {};
    const char* name = cupsGetDefault2(http);
    const QString result = name != nullptr ? QString::fromUtf8(name) : QString();
    httpClose(http);
    return result;
}
