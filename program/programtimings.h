#pragma once

namespace tavo::program::timing {

// Long enough for the exit cue to be heard before the program ends.
inline constexpr int ExitCueMs = 400;

} // namespace tavo::program::timing
