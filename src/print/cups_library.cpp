/*
 * Loads libcups at run time into a table of function pointers. Get keeps one table per file name,
 * and Load fills it by resolving each symbol in turn. A library that lacks one of them is given up
 * as a whole, so callers never get a partly filled table.
 */
#include "print/cups_library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace bw {

namespace {

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function) {
    void* const symbol = ::dlsym(handle, name);
    function = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
}

}  // namespace

const CupsLibrary* CupsLibrary::Get(const std::string& fileName) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<CupsLibrary>> loaded;
    // Held through Load as well, so two threads that ask first for the same name load it once.
    const std::lock_guard lock(mutex);
    // A failed load leaves its null entry in the map, so isNew is false at the next call and the
    // library is not tried again.
    const auto [entry, isNew] = loaded.try_emplace(fileName);
    if (isNew) entry->second = Load(fileName);
    return entry->second.get();
}

std::unique_ptr<CupsLibrary> CupsLibrary::Load(const std::string& fileName) {
    // Local: its symbols stay out of the way of every other library in the process.
    void* const handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    auto cups = std::make_unique<CupsLibrary>();
#define BW_RESOLVE(name) Resolve(handle, #name, cups->name)
    // The chain stops at the first symbol not found; the members after it stay null in a table
    // that is then dropped.
    const bool complete =
        BW_RESOLVE(cupsCancelJob2) && BW_RESOLVE(cupsCopyDestInfo) &&
        BW_RESOLVE(cupsCreateDestJob) && BW_RESOLVE(cupsEncryption) &&
        BW_RESOLVE(cupsFreeDestInfo) && BW_RESOLVE(cupsFreeDests) &&
        BW_RESOLVE(cupsGetDestMediaDefault) && BW_RESOLVE(cupsGetNamedDest) &&
        BW_RESOLVE(cupsGetOption) && BW_RESOLVE(cupsGetResponse) && BW_RESOLVE(cupsServer) &&
        BW_RESOLVE(cupsSetPasswordCB2) && BW_RESOLVE(cupsStartDestDocument) &&
        BW_RESOLVE(cupsWriteRequestData) && BW_RESOLVE(httpClose) && BW_RESOLVE(httpConnect2) &&
        BW_RESOLVE(httpEncryption) && BW_RESOLVE(httpGetFd) && BW_RESOLVE(httpSeparateURI) &&
        BW_RESOLVE(httpSetTimeout) && BW_RESOLVE(ippDelete) && BW_RESOLVE(ippGetStatusCode) &&
        BW_RESOLVE(ippPort);
#undef BW_RESOLVE
    if (!complete) {
        ::dlclose(handle);
        return nullptr;
    }
    // Never closed: the process may print again, and libcups keeps state of its own.
    return cups;
}

}  // namespace bw
