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
  // Bytes kept elsewhere for the run (a tagline file's): the line comes back as exactly
  // them, however long, rather than as `text`.
  std::string_view ref;
  // Entries of one group are taken back together, as one.
  uint32_t group = 0;
};

struct UndoStack {
  std::deque<UndoEntry> entries;  // front is undoTop
  uint32_t nextGroup = 1;
  bool grouping = false;  // pushes join the group begun last
  int groups = 0;
  // Entries as the user counts them: a group is one.
  int undoCount() const { return groups; }
};

void PushUndo(UndoStack& stack, std::string_view text, LineKind kind, int32_t position, UndoOp op,
              std::string_view ref = {});
// Every push until EndUndoGroup joins one entry that Ctrl-Z takes back whole.
void BeginUndoGroup(UndoStack& stack);
void EndUndoGroup(UndoStack& stack);
// The group of the newest entry; 0 on an empty stack.
inline uint32_t TopGroup(const UndoStack& stack) { return stack.entries.empty() ? 0 : stack.entries.front().group; }
// Takes the newest entry off; on an empty stack an entry of empty values.
UndoEntry PopUndo(UndoStack& stack);
void DropUndo(UndoStack& stack);
void ClearUndo(UndoStack& stack);

}  // namespace kestro
