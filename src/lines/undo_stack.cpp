#include "lines/undo_stack.h"

namespace kestro {

void PushUndo(UndoStack& stack, std::string_view text, LineKind kind, int32_t position, UndoOp op) {
  stack.entries.push_front(UndoEntry{std::string(text.substr(0, MaxLineText)), kind, position, op});
  if (stack.entries.size() > static_cast<size_t>(UndoLimit)) stack.entries.pop_back();
}

UndoEntry PopUndo(UndoStack& stack) {
  if (stack.entries.empty()) return {};
  UndoEntry top = std::move(stack.entries.front());
  stack.entries.pop_front();
  return top;
}

void DropUndo(UndoStack& stack) {
  if (!stack.entries.empty()) stack.entries.pop_front();
}

void ClearUndo(UndoStack& stack) { stack.entries.clear(); }

}  // namespace kestro
