#pragma once

// How long the tag operations wait for the reader.
namespace tavo::transponder::timing {

inline constexpr int OperationWaitMs = 500;
inline constexpr int ContReadWaitMs = 200;
// The continuous read waits this much more before it reports a timeout.
inline constexpr int ContReadTimeoutPauseMs = 500;

} // namespace tavo::transponder::timing
