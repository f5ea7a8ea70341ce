/*
 * Changes enter at the front of a deque, and those sharing a group number form one step; the limit
 * and the count go by groups, not entries.
 */
#include "lines/undo_stack.h"

namespace kestro {

void PushUndo(UndoStack& stack, std::string_view text, LineKind kind, int32_t position, UndoOp op,
              std::string_view ref) {
  const bool joins = stack.grouping && !stack.entries.empty() && stack.entries.front().group == stack.nextGroup - 1;
  const uint32_t group = joins ? stack.nextGroup - 1 : stack.nextGroup++;
  stack.entries.push_front(UndoEntry{std::string(text.substr(0, MaxLineText)), kind, position, op, ref, group});
  if (!joins) ++stack.groups;
  if (stack.groups <= UndoLimit) return;
  // The oldest group goes whole.
  const uint32_t oldest = stack.entries.back().group;
  while (!stack.entries.empty() && stack.entries.back().group == oldest) stack.entries.pop_back();
  --stack.groups;
}

void BeginUndoGroup(UndoStack& stack) {
  stack.grouping = true;
  // With nextGroup at 5 this makes it 6: the front entry has at most group 4, not 5, so the first
  // push opens group 6 and later ones join it.
  ++stack.nextGroup;  // the next push starts a fresh group
}

void EndUndoGroup(UndoStack& stack) { stack.grouping = false; }

UndoEntry PopUndo(UndoStack& stack) {
  if (stack.entries.empty()) return {};
  UndoEntry top = std::move(stack.entries.front());
  stack.entries.pop_front();
  // A group's entries lie side by side, so a different number at the new front means the group is
  // used up.
  if (stack.entries.empty() || stack.entries.front().group != top.group) --stack.groups;
  return top;
}

void DropUndo(UndoStack& stack) { PopUndo(stack); }

void ClearUndo(UndoStack& stack) {
  stack.entries.clear();
  stack.groups = 0;
}

}  // namespace kestro
