#pragma once

// Every wait and interval of the program, on one screen: how long the
// exchanges wait for the reader, the pauses of the reader search and a port
// pick, the window's two timers, and the exit cue.
namespace tavo::core::timing {

// Replies: an operation's and the version query's, and a continuous-read cycle's.
inline constexpr int ExchangeWaitMs = 500;
inline constexpr int OperationWaitMs = 500;
inline constexpr int ContReadWaitMs = 200;
// The continuous read waits this much more before it reports a timeout.
inline constexpr int ContReadTimeoutPauseMs = 500;

// The reader search at start-up and the operator's port pick.
inline constexpr int SearchStartDelayMs = 400;
inline constexpr int SearchStepDelayMs = 10;
inline constexpr int SearchEndDelayMs = 200;
inline constexpr int PickDelayMs = 100;

// The window's timers: the clock, and the continuous read's tick.
inline constexpr int ClockMs = 1000;
inline constexpr int ContinuousReadMs = 200;

// Long enough for the exit cue to be heard before the program ends.
inline constexpr int ExitCueMs = 400;

} // namespace tavo::core::timing
