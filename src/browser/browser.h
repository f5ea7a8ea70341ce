// The list browser: the framed window of lines, the selection bar, the "More" marks,
// the position gauge, the navigation commands and the key loop.
#pragma once

#include <cstdint>

#include "lines/line_list.h"

namespace kestro {

struct Run;
class Machine;

// The two attributes PaintRow gives a window row: with the selection bar, and without.
constexpr uint8_t BarAttr = 0x1F;
constexpr uint8_t PlainAttr = 0x07;

// Precondition: the list holds the separator and at least one line.
void Browse(Run& run);

// Drawing operations shared with the command handlers. Rows are window rows 1 to 18.
void PaintRow(Run& run, int row, uint8_t attribute);  // also refreshes the gauge
void DrawLine(Run& run, const LineNode* node);        // at the cursor
void DrawSeparatorRow(Run& run);                      // on the cursor's row
void ShowMoreMarks(Run& run);
void RedrawWindow(Run& run);
// Blanks the window's cells (rows 4 to 21, columns 1 to 78).
void ClearWindow(Machine& m);
// Draws the nodes from topNode on, at most WindowRows; sets bottomNode, gives the count.
uint8_t FillWindow(Run& run);
// The one way the window is laid anew: cleared, filled from `top` (at list position
// `topPosition`), the bar on window row `barRow` over `current` (stepped off the
// separator). Sets every field of the view.
void ShowWindow(Run& run, LineNode* top, int32_t topPosition, uint8_t barRow, LineNode* current);

void MoveUp(Run& run);
void MoveDown(Run& run);
void MoveHome(Run& run);
void MoveEnd(Run& run);
void PageUp(Run& run);
void PageDown(Run& run);
void SwitchList(Run& run);

}  // namespace kestro
