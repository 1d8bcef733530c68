#pragma once

// The intervals of the window's two timers: the clock, and the continuous
// read's tick.
namespace tavo::console::timing {

inline constexpr int ClockMs = 1000;
inline constexpr int ContinuousReadMs = 200;

} // namespace tavo::console::timing
