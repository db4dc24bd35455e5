#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cstring>
#include <string>

// A local socket that takes connections into its backlog and never answers: a server that has
// hung. It never accepts, so a client's connect succeeds and its requests wait forever.
class SilentSocket {
  public:
    explicit SilentSocket(const QString& path) : path_(path.toLocal8Bit()) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path_.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return;
        std::memcpy(address.sun_path, path_.constData(), static_cast<std::size_t>(path_.size()));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd_ < 0) return;
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(fd_, 16) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~SilentSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.constData());
        }
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    bool isListening() const { return fd_ >= 0; }
    std::string path() const { return path_.toStdString(); }

  private:
    QByteArray path_;
    int fd_ = -1;
};
