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

// The list window's rows at the picture's height.
int WindowRows(const Run& run);

// The view from its deciding fields: `top` at list position `topPosition`, the bar on
// window row `barRow`. Works out the rest of it; draws nothing.
void SetView(Run& run, LineNode* top, int32_t topPosition, int barRow);

// Drawing operations shared with the command handlers. Rows are window rows 1 to
// WindowRows().
void PaintRow(Run& run, int row, uint8_t attribute);  // also refreshes the gauge
void DrawLine(Run& run, const LineNode* node);        // at the cursor
void DrawSeparatorRow(Run& run);                      // on the cursor's row
void ShowMoreMarks(Run& run);
// The window drawn from the view as it stands (without the bar).
void RedrawWindow(Run& run);
// Blanks the window's cells.
void ClearWindow(Machine& m);
// The one way the window is laid anew: the view set from `top` (at list position
// `topPosition`) with the bar on window row `barRow`, stepped off the separator; the
// window drawn from it with the bar.
void ShowWindow(Run& run, LineNode* top, int32_t topPosition, int barRow);
// The whole browser screen drawn anew at the picture's height: title, frame, window,
// marks and status line. The bar stays on its line, the window moving as little as the
// height asks.
void DrawBrowserScreen(Run& run);

void MoveUp(Run& run);
void MoveDown(Run& run);
void MoveHome(Run& run);
void MoveEnd(Run& run);
void PageUp(Run& run);
void PageDown(Run& run);
void SwitchList(Run& run);

}  // namespace kestro
