#pragma once

#include <cups/cups.h>

#include <memory>
#include <string>

namespace bw {

// The libcups functions the printout calls, found with dlopen at the first print rather than
// linked: the window then starts without mapping libcups and the libraries it pulls in.
class CupsLibrary {
  public:
    // The library `fileName` as dlopen finds it, loaded at the first call for that name and
    // kept for the life of the process; nullptr when it cannot be loaded or lacks one of the
    // functions below, and then again at every later call.
    static const CupsLibrary* Get(const std::string& fileName);

    decltype(&::cupsCancelJob2) cupsCancelJob2 = nullptr;
    decltype(&::cupsCopyDestInfo) cupsCopyDestInfo = nullptr;
    decltype(&::cupsCreateDestJob) cupsCreateDestJob = nullptr;
    decltype(&::cupsEncryption) cupsEncryption = nullptr;
    decltype(&::cupsFreeDestInfo) cupsFreeDestInfo = nullptr;
    decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
    decltype(&::cupsGetDestMediaDefault) cupsGetDestMediaDefault = nullptr;
    decltype(&::cupsGetNamedDest) cupsGetNamedDest = nullptr;
    decltype(&::cupsGetOption) cupsGetOption = nullptr;
    decltype(&::cupsGetResponse) cupsGetResponse = nullptr;
    decltype(&::cupsServer) cupsServer = nullptr;
    decltype(&::cupsSetPasswordCB2) cupsSetPasswordCB2 = nullptr;
    decltype(&::cupsStartDestDocument) cupsStartDestDocument = nullptr;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
    decltype(&::httpClose) httpClose = nullptr;
    decltype(&::httpConnect2) httpConnect2 = nullptr;
    decltype(&::httpEncryption) httpEncryption = nullptr;
    decltype(&::httpGetFd) httpGetFd = nullptr;
    decltype(&::httpSeparateURI) httpSeparateURI = nullptr;
    decltype(&::httpSetTimeout) httpSetTimeout = nullptr;
    decltype(&::ippDelete) ippDelete = nullptr;
    decltype(&::ippGetStatusCode) ippGetStatusCode = nullptr;
    decltype(&::ippPort) ippPort = nullptr;

  private:
    static std::unique_ptr<CupsLibrary> Load(const std::string& fileName);
};

}  // namespace bw
