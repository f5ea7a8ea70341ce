// Marked lines (Space): the mark in the window's first column, and the commands that act
// on every marked line at once.
#pragma once

#include <cstdint>

#include "lines/line_list.h"

namespace kestro {

struct Run;

// What the window's first column shows for a line: its mark, or that GoldED+ would cut
// it (a tagline file's line only), or a blank.
uint8_t LineMark(const Run& run, const LineNode* node);

// Space: marks or unmarks the bar's line, then moves the bar down one line.
void ToggleMark(Run& run);
// Takes every marked line out of the list, as one entry of the undo stack.
void DeleteMarked(Run& run);
// Enter with lines marked: appends them all to the output file, in list order, then
// takes them out of the list as DeleteMarked does.
void SaveMarkedLines(Run& run);

}  // namespace kestro
