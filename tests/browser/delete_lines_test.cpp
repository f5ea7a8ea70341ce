// Taking a whole group out at once (Ctrl-Enter) leaves the list, the window, the bar and
// the undo stack exactly as taking its lines out one by one does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/delete_undo.h"
#include "browser/run.h"
#include "platform/headless_machine.h"
#include "screen/primitives.h"

namespace kestro::test {
namespace {

struct Session {
  // Declared before run, which is built from it: members are constructed in this order and
  // destroyed in reverse, so run does not outlive its machine.
  HeadlessMachine machine;
  Run run{machine};
  Session(int tags, int origins, bool onOrigins, int downFirst) {
    machine.fullScreen = true;
    run.settings.screenSaverTicks = 0;
    for (int i = 0; i < tags; ++i) run.lines.lineList.Append("tag " + std::to_string(i), LineKind::Tagline);
    run.lines.lineList.Append("", LineKind::Separator);
    for (int i = 0; i < origins; ++i) run.lines.lineList.Append("origin " + std::to_string(i), LineKind::Origin);
    FillScreen(machine, 0x07, ' ');
    LineNode* head = run.lines.lineList.head();
    ShowWindow(run, head, 1, 1);
    // The bar somewhere else first, so that the window does not start at the group.
    for (int i = 0; i < downFirst; ++i) MoveDown(run);
    if (onOrigins) {
      SwitchList(run);
      SwitchList(run);
    } else {
      // GroupSize counts from the bar downwards, so the bar must be back at the first tagline for
      // the whole group to be counted.
      MoveHome(run);
    }
  }
  // Counts from the bar's line to the next line of another kind, leaving out lines of the group
  // above the bar. With 2 tags, 3 origins and the bar on tag 0 it gives 2; without a current line
  // it gives 0.
  size_t GroupSize() const {
    size_t n = 0;
    for (const LineNode* c = run.view.currentNode; c && c->kind == run.view.currentNode->kind; c = c->next) ++n;
    return n;
  }
};

TEST(DeleteLines, AsOneByOne) {
  struct Case {
    int tags, origins;
    bool onOrigins;
    int downFirst;
  };
  // 18 taglines just fill the window and 19 pass it by one row. 150 are more than the 100 entries
  // the undo stack keeps, so the oldest have to drop out alike on both sides.
  const Case cases[] = {
      {1, 0, false, 0},    {2, 3, false, 0},   {18, 2, false, 0},  {19, 0, false, 0},  {150, 40, false, 30},
      {0, 1, true, 0},     {5, 3, true, 0},    {30, 25, true, 0},  {30, 25, true, 40}, {2, 200, true, 0},
      {200, 150, true, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tags) + " tags, " + std::to_string(c.origins) + " origins, " +
                 (c.onOrigins ? "origins" : "taglines") + ", down " + std::to_string(c.downFirst));
    Session one(c.tags, c.origins, c.onOrigins, c.downFirst);
    Session all(c.tags, c.origins, c.onOrigins, c.downFirst);
    // Taken before the first deletion, since DeleteLine shortens the group while the loop runs.
    const size_t count = one.GroupSize();
    for (size_t i = 0; i < count; ++i) DeleteLine(one.run);
    DeleteLines(all.run, count);
    EXPECT_EQ(all.machine.Screen(), one.machine.Screen());
    const BrowserView &a = all.run.view, &b = one.run.view;
    EXPECT_EQ(a.barRow, b.barRow);
    EXPECT_EQ(a.rowsShown, b.rowsShown);
    EXPECT_EQ(a.bottomIndex, b.bottomIndex);
    // The sessions own separate lists, so nodes are compared by text; "-" stands for no node.
    EXPECT_EQ(a.currentNode ? std::string(a.currentNode->text()) : "-", b.currentNode ? std::string(b.currentNode->text()) : "-");
    EXPECT_EQ(a.topNode ? std::string(a.topNode->text()) : "-", b.topNode ? std::string(b.topNode->text()) : "-");
    EXPECT_EQ(all.run.lines.lineList.count(), one.run.lines.lineList.count());
    // ASSERT, because the loop below indexes both entries with one session's size.
    ASSERT_EQ(all.run.undo.undoCount(), one.run.undo.undoCount());
    for (size_t i = 0; i < all.run.undo.entries.size(); ++i) {
      EXPECT_EQ(all.run.undo.entries[i].text, one.run.undo.entries[i].text);
      EXPECT_EQ(all.run.undo.entries[i].position, one.run.undo.entries[i].position);
    }
  }
}

}  // namespace
}  // namespace kestro::test
