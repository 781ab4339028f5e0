/*
 * Converts seconds to a timer interval: zero, negative and NaN give 0, and large values stop at
 * the int maximum.
 */
#include "forms/timerinterval.h"

#include <cmath>
#include <limits>

int DelayIntervalMs(double seconds) {
    if (!(seconds > 0)) return 0;  // also NaN
    const double ms = std::round(seconds * 1000.0);
    if (ms >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(ms);
}
