// The undo stack: the newest UndoLimit changes to the line list, newest first.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "lines/line_list.h"

namespace kestro {

enum class UndoOp : uint8_t { None = 0, UndoEdit = 1, UndoDelete = 2 };

constexpr int UndoLimit = 100;

struct UndoEntry {
  std::string text;
  LineKind kind = static_cast<LineKind>(0);
  int32_t position = 0;  // 1-based position in lineList, separator counted
  UndoOp op = UndoOp::None;
};

struct UndoStack {
  std::deque<UndoEntry> entries;  // front is undoTop
  int undoCount() const { return static_cast<int>(entries.size()); }
};

void PushUndo(UndoStack& stack, std::string_view text, LineKind kind, int32_t position, UndoOp op);
// Takes the newest entry off; on an empty stack an entry of empty values.
UndoEntry PopUndo(UndoStack& stack);
void DropUndo(UndoStack& stack);
void ClearUndo(UndoStack& stack);

}  // namespace kestro
