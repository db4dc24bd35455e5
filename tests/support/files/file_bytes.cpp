/*
 * Reads and writes whole files for tests through QFile and converts between QByteArray and byte
 * vectors; each file function opens its own QFile, which closes when the function returns.
 */
#include "support/files/file_bytes.h"

#include <QDateTime>
#include <QFile>

namespace bw::testing {

std::optional<QByteArray> ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

bool WriteBytes(const QString& path, QByteArrayView bytes) {
    QFile f(path);
    // The time is set after flush(): bytes still in QFile's buffer would be written later and move
    // it forward again.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(bytes.data(), bytes.size()) == bytes.size() && f.flush() &&
           f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                         QFileDevice::FileModificationTime);
}

bool SetModifiedMinuteAgo(const QString& path) {
    QFile f(path);
    // ReadWrite keeps the content, where WriteOnly alone would truncate it.
    return f.open(QIODevice::ReadWrite) && f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                                         QFileDevice::FileModificationTime);
}

QByteArray ToBytes(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

std::vector<std::uint8_t> ToByteVector(const std::optional<QByteArray>& bytes) {
    if (!bytes) return {};
    return {bytes->begin(), bytes->end()};
}

}  // namespace bw::testing
