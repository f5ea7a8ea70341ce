#pragma once

#include <cstdint>

namespace kestro {

struct Run;

// The next key byte (0, then the scan code, for an extended key). Starts the screen
// saver when the keyboard has been idle for the set time.
uint8_t ReadKey(Run& run);

// Lays the screen out again when the picture changed its height (ReadKey does it while
// it waits); true when it did. For loops that wait without ReadKey.
bool FollowPicture(Run& run);

}  // namespace kestro
