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

// Creates or replaces the file with `bytes` (a QByteArray or a byte vector). False when it could
// not be written whole.
bool WriteBytes(const QString& path, QByteArrayView bytes);

// The same bytes in the other form: fixtures build vectors, Qt files hold QByteArrays. A missing
// file's nothing becomes an empty vector.
QByteArray ToBytes(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> ToByteVector(const std::optional<QByteArray>& bytes);

}  // namespace bw::testing
