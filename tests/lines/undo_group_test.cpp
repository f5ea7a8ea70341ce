// A group of undo entries (the marked lines taken out at once) counts as one entry: for
// Ctrl-Z, which takes it back whole, and for the limit of 100.
#include <gtest/gtest.h>

#include "lines/undo_stack.h"

namespace kestro::test {
namespace {

void PushGroup(UndoStack& stack, int size, int tag) {
  BeginUndoGroup(stack);
  for (int i = 0; i < size; ++i) PushUndo(stack, std::to_string(tag), LineKind::Tagline, i + 1, UndoOp::UndoDelete);
  EndUndoGroup(stack);
}

TEST(UndoGroups, AGroupIsOneEntryForTheCountAndTheLimit) {
  UndoStack stack;
  PushGroup(stack, 3, 0);
  PushUndo(stack, "single", LineKind::Tagline, 1, UndoOp::UndoDelete);
  PushGroup(stack, 2, 1);
  EXPECT_EQ(stack.undoCount(), 3);
  // Two groups pushed one right after the other stay apart.
  PushGroup(stack, 2, 2);
  EXPECT_EQ(stack.undoCount(), 4);
  EXPECT_EQ(stack.entries.size(), 8u);

  // The newest group comes off entry by entry, and only then is it gone from the count.
  const uint32_t top = TopGroup(stack);
  EXPECT_EQ(PopUndo(stack).text, "2");
  EXPECT_EQ(TopGroup(stack), top);
  EXPECT_EQ(stack.undoCount(), 4);
  EXPECT_EQ(PopUndo(stack).text, "2");
  EXPECT_EQ(stack.undoCount(), 3);
  EXPECT_NE(TopGroup(stack), top);

  // Past 100 the oldest group goes whole.
  for (int i = 0; i < 97; ++i) PushUndo(stack, "more", LineKind::Tagline, 1, UndoOp::UndoDelete);
  EXPECT_EQ(stack.undoCount(), 100);
  PushUndo(stack, "one too many", LineKind::Tagline, 1, UndoOp::UndoDelete);
  EXPECT_EQ(stack.undoCount(), 100);
  EXPECT_EQ(stack.entries.back().text, "single");
  ClearUndo(stack);
  EXPECT_EQ(stack.undoCount(), 0);
  EXPECT_EQ(PopUndo(stack).position, 0);
}

}  // namespace
}  // namespace kestro::test
