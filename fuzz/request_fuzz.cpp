// Decoding of copy-data requests from the per-user socket over arbitrary bytes. The length a
// header announces must agree with what the decoder accepts, so that a server reading exactly
// that many bytes never drops a good request or takes a bad one; an accepted text stops at its
// first zero byte and survives a round trip through the encoder.
#include <QtEndian>

#include "forms/copydata.h"
#include "support/check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const std::optional<qsizetype> length = CopyDataRequestLength(bytes);
    if (bytes.size() >= kCopyDataHeaderBytes) {
        const quint32 count = qFromLittleEndian<quint32>(data + 4);
        FUZZ_CHECK(length.has_value() == (count <= kMaxCopyDataBytes), QString::number(count));
        if (length) FUZZ_CHECK(*length == kCopyDataHeaderBytes + qsizetype(count), "length");
    } else {
        FUZZ_CHECK(!length, "length from a short header");
    }

    const std::optional<CopyDataRequest> request = DecodeCopyDataRequest(bytes);
    FUZZ_CHECK(request.has_value() == (length && *length == bytes.size()), "accepted");
    // What a server does: read the announced length from a stream and decode just that.
    if (length && *length <= bytes.size())
        FUZZ_CHECK(DecodeCopyDataRequest(bytes.first(*length)).has_value(), "whole request");
    if (!request) return 0;

    FUZZ_CHECK(request->kind == qFromLittleEndian<quint32>(data), "kind");
    FUZZ_CHECK(!request->text.contains(QChar(0)), request->text);
    const QByteArrayView body = bytes.sliced(kCopyDataHeaderBytes);
    const qsizetype zero = body.indexOf('\0');
    FUZZ_CHECK(request->text == QString::fromUtf8(zero < 0 ? body : body.first(zero)),
               request->text);

    const QByteArray again = EncodeCopyDataRequest(request->kind, request->text);
    if (again.size() - kCopyDataHeaderBytes <= qsizetype(kMaxCopyDataBytes)) {
        const std::optional<CopyDataRequest> back = DecodeCopyDataRequest(again);
        FUZZ_CHECK(back && back->kind == request->kind && back->text == request->text,
                   request->text);
    }
    return 0;
}
