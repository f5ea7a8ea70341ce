// Finding a line by what it holds: the find line on the status row (/ or F7), where each
// key moves the bar to the first line from where it opened that holds the text, and the
// keys that find the next match and the one before (F3, n; Shift-F3, N).
#pragma once

#include <string>

namespace kestro {

struct Run;

// The last text a find line closed on, offered again by the next one and looked for by
// F3 and Shift-F3.
struct FindState {
  std::u32string lastText;
};

// Opens the find line; returns when it is closed, the bar on the line found or, after
// Esc, where it was.
void FindLine(Run& run);
// The next (or, not forward, the previous) line holding the last text, round the ends;
// with no text yet it opens the find line.
void FindAgain(Run& run, bool forward);

}  // namespace kestro
