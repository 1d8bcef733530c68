#pragma once

namespace tavo::core {

// Waits at least ms milliseconds on a monotonic clock while the event loop
// keeps the window alive. It sleeps in the event loop rather than spinning, so
// a wait costs no processor time. A wait of zero (or less) returns at once
// without processing any events.
void Delay(double ms);

} // namespace tavo::core
