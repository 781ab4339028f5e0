#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>

// A broken invariant: print what and where, then abort so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition, what)                                                         \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n  %s\n", __FILE__, __LINE__, \
                         #condition, qPrintable(visible(QString(what))));                   \
            std::abort();                                                                   \
        }                                                                                   \
    } while (false)

// Text for a report: control and invisible characters spelled as \uXXXX, so that a zero or a
// byte-order mark shows.
inline QString visible(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c.isPrint() && c != QChar(0xfeff))
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// Fuzz input as text: UTF-8, invalid sequences read as replacement characters.
inline QString fuzzText(const unsigned char* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
