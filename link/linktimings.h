#pragma once

// How long the reader link waits: for a reply, and around the steps of the
// reader search and a port pick.
namespace tavo::link::timing {

inline constexpr int ExchangeWaitMs = 500;
inline constexpr int SearchStartDelayMs = 400;
inline constexpr int SearchStepDelayMs = 10;
inline constexpr int SearchEndDelayMs = 200;
inline constexpr int PickDelayMs = 100;

} // namespace tavo::link::timing
