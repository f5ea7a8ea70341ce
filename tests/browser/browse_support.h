// A run with a collected list, and readers of the browser window for whole-Browse tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/delete_undo.h"
#include "lines/scanning.h"
#include "screen/layout.h"
#include "support/run_fixture.h"

namespace kestro::test {

inline std::string Numbered(const char* stem, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %02d", stem, i);
  return buf;
}

class BrowseTest : public RunTest {
 protected:
  // The driver has entered the full-screen phase before the browser starts.
  BrowseTest() { machine.SetTextMode(); }

  // Scans "... Tag NN" and " * Origin: Origin NN (2:5020/NN)" lines and builds the list.
  void Collect(int taglines, int origins) {
    std::vector<std::string> tags, orgs;
    for (int i = 1; i <= taglines; ++i) tags.push_back(Numbered("Tag", i));
    for (int i = 1; i <= origins; ++i) orgs.push_back(Numbered("Origin", i));
    Collect(tags, orgs);
  }
  void Collect(const std::vector<std::string>& tags, const std::vector<std::string>& orgs) {
    for (const auto& t : tags) ScanLine(run->lines, run->settings, "... " + t);
    for (const auto& o : orgs) ScanLine(run->lines, run->settings, " * Origin: " + o + " (2:5020/1)");
    BuildList(run->lines, run->settings);
  }

  int WindowHeight() const { return LayoutOf(machine).WindowRows(); }
  // The text on window row w (1 to WindowHeight()), trailing blanks cut; the separator reads "--".
  std::string WindowRow(int w) const {
    if (machine.Text(w + 3, 1, 1) == "\xC4") return "--";
    std::string s = machine.Text(w + 3, 2, 77);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::vector<std::string> Window() const {
    std::vector<std::string> rows;
    for (int w = 1; w <= WindowHeight(); ++w) rows.push_back(WindowRow(w));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  // The window row painted as the bar (all of columns 1 to 78 in 1Fh); 0 for none.
  int BarOnScreen() const {
    int found = 0;
    for (int w = 1; w <= WindowHeight(); ++w) {
      const auto attrs = machine.Attrs(w + 3, 1, 78);
      int bar = 0;
      for (uint8_t a : attrs) bar += a == 0x1F;
      if (bar == 78) {
        EXPECT_EQ(found, 0) << "two bars";
        found = w;
      } else {
        EXPECT_EQ(bar, 0) << "part of a bar on row " << w;
      }
    }
    return found;
  }
  std::string Gauge() const { return machine.Text(LayoutOf(machine).StatusRow(), 64, 3); }
  bool MoreUp() const { return machine.Text(Layout::FrameTop, 70, 8) == " \x18 More "; }
  bool MoreDown() const { return machine.Text(LayoutOf(machine).FrameBottom(), 70, 8) == " \x19 More "; }
  std::string Current() const { return run->view.currentNode ? std::string(run->view.currentNode->text()) : "(null)"; }

  // What must hold whenever the browser waits for a key, on the view and on the screen.
  void ExpectConsistent() const {
    const BrowserView& v = run->view;
    ASSERT_NE(v.topNode, nullptr);
    ASSERT_NE(v.currentNode, nullptr);
    int rows = 1;
    const LineNode* n = v.topNode;
    bool currentSeen = false;
    for (;; n = n->next, ++rows) {
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(WindowRow(rows), n->kind == LineKind::Separator ? "--" : std::string(n->text())) << "row " << rows;
      if (n == v.currentNode) {
        EXPECT_EQ(rows, v.barRow);
        currentSeen = true;
      }
      if (n == v.bottomNode) break;
    }
    EXPECT_TRUE(currentSeen);
    EXPECT_EQ(rows, v.rowsShown);
    for (int w = rows + 1; w <= WindowHeight(); ++w) EXPECT_EQ(WindowRow(w), "") << "row " << w;
    if (v.bottomNode->next) {
      EXPECT_EQ(v.rowsShown, WindowHeight());
    }
    EXPECT_NE(v.currentNode->kind, LineKind::Separator);
    EXPECT_EQ(run->view.bottomIndex, LinePosition(v.bottomNode));
    EXPECT_EQ(CurrentLinePosition(*run), LinePosition(v.currentNode));
    EXPECT_EQ(BarOnScreen(), v.barRow);
  }
};

}  // namespace kestro::test
