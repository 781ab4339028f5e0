/*
 * Builds and parses copy-data requests. A request is an 8-byte header (kind, then text byte count,
 * both little-endian) followed by the text's UTF-8 and a zero byte. Parsing checks the announced
 * length against the cap and the received size before it reads the kind and the text.
 */
#include "forms/copydata.h"

#include <QtEndian>

namespace {
quint32 readLittleEndian32(QByteArrayView bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

void appendLittleEndian32(QByteArray& bytes, quint32 value) {
    char raw[4];
    qToLittleEndian<quint32>(value, raw);
    bytes.append(raw, sizeof raw);
}
}  // namespace

QByteArray EncodeCopyDataText(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    return bytes;
}

// With no zero byte, all the given bytes are decoded as text.
QString DecodeCopyDataText(QByteArrayView bytes) {
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.first(end));
}

// For example, a count of 3 gives 11. A count above kMaxCopyDataBytes gives nothing, so no reader
// waits for more than the cap.
std::optional<qsizetype> CopyDataRequestLength(QByteArrayView received) {
    if (received.size() < kCopyDataHeaderBytes) return std::nullopt;
    const quint32 count = readLittleEndian32(received, 4);
    if (count > kMaxCopyDataBytes) return std::nullopt;
    return kCopyDataHeaderBytes + static_cast<qsizetype>(count);
}

std::optional<CopyDataRequest> DecodeCopyDataRequest(QByteArrayView message) {
    const std::optional<qsizetype> length = CopyDataRequestLength(message);
    // The size must match exactly: a short message and one with trailing extra bytes are both
    // rejected.
    if (!length || message.size() != *length) return std::nullopt;
    CopyDataRequest request;
    request.kind = readLittleEndian32(message, 0);
    request.text = DecodeCopyDataText(message.sliced(kCopyDataHeaderBytes));
    return request;
}

// For example, kind 1 and "ab" give 11 bytes: 01 00 00 00, then 03 00 00 00, then 'a' 'b' 0.
QByteArray EncodeCopyDataRequest(quint32 kind, const QString& text) {
    const QByteArray bytes = EncodeCopyDataText(text);
    QByteArray message;
    message.reserve(kCopyDataHeaderBytes + bytes.size());
    appendLittleEndian32(message, kind);
    appendLittleEndian32(message, static_cast<quint32>(bytes.size()));
    message.append(bytes);
    return message;
}
