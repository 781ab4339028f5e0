#pragma once

#include <QString>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

// What a settings integer means, worked out with the standard library: blanks around it, an
// optional sign, then decimal digits, or "0x"/"0X" and hexadecimal digits, nothing else, and a
// value within a signed 32-bit integer.
inline std::optional<int> expectedInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    for (QChar c : trimmed)
        if (c.unicode() > 0x7f) return std::nullopt;
    std::string s = trimmed.toStdString();
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    int base = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.erase(0, 2);
    }
    // from_chars would take a second sign; the text may hold only one.
    if (s.empty() || s[0] == '-' || s[0] == '+') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(std::min<std::uint64_t>(magnitude, 1ull << 40))
                 : static_cast<std::int64_t>(std::min<std::uint64_t>(magnitude, 1ull << 40));
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}
