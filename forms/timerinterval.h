#pragma once

// The timer interval for a delay in seconds: rounded to the nearest millisecond, never
// negative (a negative or undefined delay runs at the next chance), and held at the longest
// interval a timer takes. The deferred calls and the fading notice both time themselves so.
int DelayIntervalMs(double seconds);
