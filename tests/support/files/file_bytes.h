#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace bw::testing {

// The whole content of a file; nothing when it does not exist or cannot be read.
std::optional<QByteArray> ReadBytes(const QString& path);

// Creates or replaces the file with `bytes` (a QByteArray or a byte vector), its modification time
// a minute back so that a load reads it at once. False when it could not be written whole.
bool WriteBytes(const QString& path, QByteArrayView bytes);

// Sets the file's modification time a minute back (a file the window has just saved, before the
// test loads it again); false on failure.
bool SetModifiedMinuteAgo(const QString& path);

// The same bytes in the other form: fixtures build vectors, Qt files hold QByteArrays. A missing
// file's nothing becomes an empty vector.
QByteArray ToBytes(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> ToByteVector(const std::optional<QByteArray>& bytes);

}  // namespace bw::testing
