// The commands of a run on a tagline file itself (kestro --edit): saving it back, leaving
// with unsaved changes, copying and moving lines to the other tagline files, the title.
#pragma once

#include <string>
#include <string_view>

namespace kestro {

struct Run;

// Reads the file at the session's path into the list, in file order; false (with the
// reason in `err`) when it cannot be read. A missing file must have been created first.
bool OpenTaglineFile(Run& run, int& err);

// Ctrl-S and F10: writes the list back into the file (asking first when the file changed
// on disk since it was read). True when the file now holds the list.
bool SaveTaglineFile(Run& run);
// Esc: true when the run may end (nothing unsaved, saved, or dropped on purpose).
bool LeaveEditing(Run& run);
// Enter (copy) and F6 (move): the marked lines, or the bar's line, to another file of the
// /F: list, chosen in a small menu.
void CopyToOtherFile(Run& run, bool move);
// The file's name and line count on the window's top edge.
void ShowEditTitle(Run& run);

}  // namespace kestro
