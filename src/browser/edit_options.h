// The options dialog's actions on a tagline file's list: sorting it, removing its
// duplicates pair by pair, showing only the lines GoldED+ would cut.
#pragma once

namespace kestro {

struct Run;

void SortTaglineFile(Run& run);
// Every later line with the comparison key of an earlier one is shown beside it, and the
// user keeps one or both; Esc stops, what was decided stays.
void DedupeTaglineFile(Run& run);
// On: the other lines leave the list (kept aside); off: they come back in file order.
void ShowOnlyLong(Run& run, bool on);

}  // namespace kestro
