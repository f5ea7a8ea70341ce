#pragma once

namespace kestro {

struct Run;

// Blank screen with a title box that jumps every 70 ticks; any key ends it, is
// consumed, and brings the whole screen back.
void ScreenSaver(Run& run);

}  // namespace kestro
