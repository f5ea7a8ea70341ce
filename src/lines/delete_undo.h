// The list operations that delete, undo and the line editor share, and the Del and
// Ctrl-Z commands of the browser.
#pragma once

#include <cstdint>
#include <string>

#include "lines/line_list.h"

namespace kestro {

struct Run;

int32_t LinePosition(const LineNode* node);  // 1 plus the node's predecessors
// The position of the bar's line, known from the window without walking the list.
int32_t CurrentLinePosition(const Run& run);
void UnlinkLine(LineList& list, LineNode* node);
// Links a new node in text order among the nodes of its kind.
LineNode* InsertSorted(LineList& list, std::string text, LineKind kind);
// The same, also giving the new node's position, which the walk finds on its way.
LineNode* InsertSorted(LineList& list, std::string text, LineKind kind, int32_t& position);
// Redraws the window with `node` on its first row and the bar on it.
void RedrawFrom(Run& run, LineNode* node);
// The same for a caller that knows the node's position, sparing the walk to the head.
void RedrawFrom(Run& run, LineNode* node, int32_t position);

void DeleteLine(Run& run);  // Del; also every save
void UndoLast(Run& run);    // Ctrl-Z

}  // namespace kestro
