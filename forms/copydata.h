#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Byte formats of copy-data requests, kept apart from the socket and the forms that carry them.
//
// Wire format of a request over the per-user socket, one request per connection:
//   bytes 0..3  kind        unsigned 32-bit, little-endian (1 information box, 2 warning box)
//   bytes 4..7  byte count  unsigned 32-bit, little-endian, at most kMaxCopyDataBytes
//   bytes 8..   the text    exactly byte-count bytes: UTF-8, normally ending in one zero byte
// The text is read up to its first zero byte and never beyond the byte count.

constexpr qsizetype kCopyDataHeaderBytes = 8;
constexpr quint32 kMaxCopyDataBytes = 64 * 1024;

struct CopyDataRequest {
    quint32 kind = 0;
    QString text;
};

// A whole request's bytes: header plus exactly the announced count, else nothing.
std::optional<CopyDataRequest> DecodeCopyDataRequest(QByteArrayView message);
// The length of the whole request a header announces; nothing for a short header or a count
// beyond the cap.
std::optional<qsizetype> CopyDataRequestLength(QByteArrayView received);
// A request for a text: its UTF-8 and a terminating zero byte.
QByteArray EncodeCopyDataRequest(quint32 kind, const QString& text);

// The bytes a copy-data request carries for a text: its UTF-8 and a terminating zero byte.
QByteArray EncodeCopyDataText(const QString& text);
// The text of copy-data bytes: up to the first zero byte, never beyond the byte count.
QString DecodeCopyDataText(QByteArrayView bytes);
