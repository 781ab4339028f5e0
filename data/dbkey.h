#pragma once

#include <QByteArray>

// The database key built into the program, the same for every installation. It is handed to the
// engine as raw bytes (not text), so it must never pass through a text codec.
inline QByteArray DatabaseKey() {
    static const char bytes[] = {'\xa9', '\xe1', '\x95', '\xe8', '\xb1', '\xd0', '\xfb', '\xc9',
                                 '\xa5', '\x84', '\x52', '\x13', '\x1b', '\xf0', '\xc0', '\xf3',
                                 '\xe7', '\xf3', '\xd1', '\xc3', '\xa9', '\xe5', '\xe2'};
    return QByteArray(bytes, sizeof bytes);
}
