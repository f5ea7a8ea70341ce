#include "browser/options_dialog.h"

#include <algorithm>
#include <array>

#include "browser/browser.h"
#include "browser/run.h"
#include "lines/rebuilds.h"
#include "lines/seen_counts.h"
#include "browser/delete_undo.h"
#include "browser/edit_options.h"
#include "platform/keys.h"
#include "browser/keyboard.h"
#include "browser/screen_layers.h"
#include "screen/frame.h"
#include "screen/key_hints.h"
#include "screen/layout.h"
#include "screen/primitives.h"
#include "timer/tick_handler.h"

namespace kestro {

std::string PaneFieldText(std::string_view fileName) {
  constexpr size_t Width = 12;
  // A name too long for the field keeps its beginning, where names differ most, and
  // ends in a mark that says it goes on.
  if (fileName.size() > Width) return std::string(fileName.substr(0, Width - 1)) + '\xAF';
  return RepeatChar(static_cast<int>(Width - fileName.size()), ' ') + std::string(fileName);
}

// --- the dialog -----------------------------------------------------------------

namespace {

constexpr int BoxWidth = 46;
constexpr int BoxLeft = (ScreenColumns - BoxWidth) / 2;  // X: the box is one column right of centre
// Rows as they are at 25 rows; at other heights the box keeps the middle of the body.
constexpr int BoxTop = 7;
constexpr int PaneTop = 13;  // pane rows 0 to 2 are screen rows 13 to 15
constexpr int PaneCells = 6;
constexpr int ScrollMarkColumn = 61;

constexpr uint8_t BoxAttr = 0x1F, OnAttr = 0x1A, OffAttr = 0x1C, FocusAttr = 0x71, FocusOnAttr = 0x7A,
                  FocusOffAttr = 0x7C, NoScrollAttr = 0x9F;
constexpr uint8_t CheckMark = glyph::SquareBullet, UpArrow = glyph::UpArrow, DownArrow = glyph::DownArrow;

constexpr KeyHint Keys[] = {{"Tab", "Pane"}, {"Enter", "Pick"}, {"Esc", "Close"}};

std::string BoxLine(uint8_t left, uint8_t fill, uint8_t right) { return " " + FrameRow(left, fill, right, BoxWidth - 4) + " "; }

const std::array<std::string, 10> BoxLines = {
    BoxLine(glyph::TopLeft, glyph::Horizontal, glyph::TopRight),
    " \xB3  [ ] Dedupe DISK     [ ] Sort TAGs       \xB3 ",
    " \xB3  [ ] Dedupe MEM      [ ] Sort ORIGINs    \xB3 ",
    " \xB3  [ ] Only TAG        [ ] Sounds          \xB3 ",
    " \xB3  [ ] Only ORIGIN     [ ] Delete Source   \xB3 ",
    BoxLine(glyph::LeftTee, glyph::Horizontal, glyph::RightTee),
    BoxLine(glyph::Vertical, ' ', glyph::Vertical),
    BoxLine(glyph::Vertical, ' ', glyph::Vertical),
    BoxLine(glyph::Vertical, ' ', glyph::Vertical),
    BoxLine(glyph::BottomLeft, glyph::Horizontal, glyph::BottomRight),
};

// A tagline file's own: what applies to a list of one file's lines.
const std::array<std::string, 10> EditBoxLines = {
    BoxLines[0],
    " \xB3  [ ] Sort TAGs       [ ] Sounds          \xB3 ",
    " \xB3  [ ] Dedupe MEM      [ ] Only long       \xB3 ",
    BoxLine(glyph::Vertical, ' ', glyph::Vertical),
    BoxLine(glyph::Vertical, ' ', glyph::Vertical),
    BoxLines[5], BoxLines[6], BoxLines[7], BoxLines[8], BoxLines[9],
};

struct CheckBox {
  int row;
  int markColumn;
  bool Settings::*flag;
};

constexpr std::array<CheckBox, 4> EditCheckBoxes = {{
    {8, 23, &Settings::sortTag},
    {8, 43, &Settings::sound},
    {9, 23, &Settings::dedupeMem},
    {9, 43, &Settings::onlyLong},
}};
enum EditBoxNumber { EditSort, EditSounds, EditDedupe, EditOnlyLong };

// In reading order from 0: even numbers on the left, odd on the right.
constexpr std::array<CheckBox, 8> CheckBoxes = {{
    {8, 23, &Settings::dedupeDisk},
    {8, 43, &Settings::sortTag},
    {9, 23, &Settings::dedupeMem},
    {9, 43, &Settings::sortOrigin},
    {10, 23, &Settings::onlyTag},
    {10, 43, &Settings::sound},
    {11, 23, &Settings::onlyOrigin},
    {11, 43, &Settings::deleteSource},
}};

// Over an echo area no message file is deleted; its place sorts by how many messages
// each line was seen in.
constexpr std::string_view SortSeenLabel = "Sort by SEEN ";
constexpr int SortSeenLabelColumn = 46;

enum BoxNumber { BoxDedupeDisk, BoxSortTags, BoxDedupeMem, BoxSortOrigins, BoxOnlyTag, BoxSounds, BoxOnlyOrigin, BoxDeleteSource };

// A pane field with no entry in it.
constexpr int NoEntry = -1;

// A key: a plain byte, or an extended key's scan code with Extended set.
constexpr int Extended = 0x100;

int ReadCommand(Run& run) {
  const uint8_t key = ReadKey(run);
  if (key != 0) return key;
  return Extended | ReadKey(run);
}

class Dialog {
 public:
  explicit Dialog(Run& run)
      : run_(run), m_(run.machine), editing_(run.edit != nullptr),
        boxes_(editing_ ? EditCheckBoxes.data() : CheckBoxes.data()),
        boxCount_(editing_ ? static_cast<int>(EditCheckBoxes.size()) : static_cast<int>(CheckBoxes.size())),
        lines_(editing_ ? EditBoxLines : BoxLines) {}

  void Show() {
    top_ = LayoutOf(m_).Centred(BoxTop);
    SaveScreenBody(m_, saved_);
    WaitRetrace(m_);
    DrawBoxAndPane();
    // Laid out again, the box shows the same focus, pane and marks.
    const ScreenLayers::Layer layer = run_.layers.Push(m_, [this] {
      top_ = LayoutOf(m_).Centred(BoxTop);
      SaveScreenBody(m_, saved_);
      DrawBox();
      DrawPane();
      DrawScrollMarks();
      if (paneFocus_) PaintCell(cell_, FocusAttr); else DrawCheckBox(box_, true);
    });
    while (!leave_) {
      if (paneFocus_) PaneKey(); else CheckBoxKey();
    }
    WaitRetrace(m_);
    RestoreScreenBody(m_, saved_);
  }

 private:
  // The screen row of a row given as it is at 25 rows.
  int Row(int pcRow) const { return pcRow - BoxTop + top_; }

  int EntryCount() const { return static_cast<int>(run_.output.outputFiles.size()); }
  static bool HasPrev(int entry) { return entry > 0; }
  bool HasNext(int entry) const { return entry < EntryCount() - 1; }

  bool& Flag(int number) {
    if (!editing_ && number == BoxDeleteSource && run_.area.on) return run_.settings.sortSeen;
    return run_.settings.*boxes_[number].flag;
  }

  // --- drawing ---
  void DrawMark(int number, bool focused) {
    const CheckBox& b = boxes_[number];
    const bool on = Flag(number);
    PutChar(m_, Row(b.row), b.markColumn, on ? CheckMark : ' ');
    const uint8_t attr = focused ? (on ? FocusOnAttr : FocusOffAttr) : (on ? OnAttr : OffAttr);
    SetAttributes(m_, Row(b.row), b.markColumn - 1, b.markColumn + 1, attr);
  }

  void DrawCheckBox(int number, bool focused) {
    const CheckBox& b = boxes_[number];
    const int from = number % 2 == 0 ? 21 : 41;
    SetAttributes(m_, Row(b.row), from, from + 19, focused ? FocusAttr : BoxAttr);
    DrawMark(number, focused);
  }

  // NoEntry fills the field with blanks.
  void DrawField(int paneRow, bool left, int entry) {
    MoveCursor(m_, {Row(PaneTop) + paneRow, BoxLeft + (left ? 8 : 28)});
    if (entry == NoEntry) {
      WriteText(m_, RepeatChar(12, ' '));
      return;
    }
    const std::string& name = run_.output.outputFiles[static_cast<size_t>(entry)].fileName;
    const Charset set = m_.localeCharset();
    if (set == Charset::Cp437) {
      WriteText(m_, PaneFieldText(name));
      return;
    }
    // The same field for a name in the locale's own letters, measured in them.
    const size_t n = CharCount(set, name);
    if (n > 12) {
      WriteName(m_, CutChars(set, name, 11));
      WriteText(m_, "\xAF");
    } else {
      WriteText(m_, RepeatChar(static_cast<int>(12 - n), ' '));
      WriteName(m_, name);
    }
  }

  int CellRow(int cell) const { return Row(PaneTop) + cell / 2; }
  static bool CellLeft(int cell) { return cell % 2 == 0; }

  void PaintCell(int cell, uint8_t attr) {
    const int from = CellLeft(cell) ? 24 : 44;
    SetAttributes(m_, CellRow(cell), from, from + 13, attr);
  }

  void DrawBox() {
    for (int k = 0; k < 10; ++k) PutText(m_, top_ + k, BoxLeft + 1, lines_[static_cast<size_t>(k)], BoxAttr);
    if (run_.area.on) PutText(m_, Row(CheckBoxes[BoxDeleteSource].row), SortSeenLabelColumn, SortSeenLabel, BoxAttr);
    PutFrameKeys(m_, top_ + 9, BoxLeft + 4, Keys, BoxAttr, OnAttr);
    for (int n = 0; n < boxCount_; ++n) DrawMark(n, false);
  }

  // The visible entries from first_ to last_.
  void DrawPane() {
    for (int c = 0; first_ + c <= last_; ++c) DrawField(c / 2, CellLeft(c), first_ + c);
  }

  void DrawBoxAndPane() {
    DrawBox();

    // Even entries are in the left column, odd ones in the right.
    const int s = static_cast<int>(run_.output.selected);
    if (s < PaneCells) {
      first_ = 0;
      cell_ = s;
    } else if (s % 2 == 1) {
      first_ = s - 5;
      cell_ = 5;
    } else {
      first_ = s - 4;
      cell_ = 4;
    }
    last_ = std::min(first_ + PaneCells - 1, EntryCount() - 1);
    pending_ = s;
    DrawPane();
  }

  void DrawScrollMarks() {
    const int top = Row(PaneTop);
    if (HasPrev(first_)) PutCell(m_, top, ScrollMarkColumn, UpArrow, OnAttr);
    else PutCell(m_, top, ScrollMarkColumn, ' ', NoScrollAttr);
    if (HasNext(last_)) PutCell(m_, top + 2, ScrollMarkColumn, DownArrow, OnAttr);
    else PutCell(m_, top + 2, ScrollMarkColumn, ' ', NoScrollAttr);
  }

  // Only the characters move, so the highlight stays on its cell.
  void CopyPaneRow(int fromRow, int toRow) {
    for (int c = 24; c <= 57; ++c) PutChar(m_, toRow, c, m_.CellAt(fromRow, c).ch);
  }

  // Down on the bottom pane row: the next list row comes into view.
  void ScrollPaneUp() {
    CopyPaneRow(Row(PaneTop) + 1, Row(PaneTop));
    CopyPaneRow(Row(PaneTop) + 2, Row(PaneTop) + 1);
    pending_ += 2;
    first_ += 2;
    last_ = std::min(last_ + 2, EntryCount() - 1);
    if (pending_ > last_) {
      pending_ = last_;
      PaintCell(5, BoxAttr);
      cell_ = 4;
    }
    if (last_ % 2 == 1) {
      DrawField(2, true, last_ - 1);
      DrawField(2, false, last_);
    } else {
      DrawField(2, true, last_);
      DrawField(2, false, NoEntry);
    }
  }

  // Up on the top pane row: the previous list row comes into view.
  void ScrollPaneDown() {
    CopyPaneRow(Row(PaneTop) + 1, Row(PaneTop) + 2);
    CopyPaneRow(Row(PaneTop), Row(PaneTop) + 1);
    pending_ -= 2;
    first_ -= 2;
    last_ = std::min(first_ + PaneCells - 1, EntryCount() - 1);
    DrawField(0, true, first_);
    DrawField(0, false, first_ + 1);
  }

  void MoveCell(int delta) {
    PaintCell(cell_, BoxAttr);
    cell_ += delta;
    pending_ += delta;
  }

  // --- the two panes ---
  void PaneKey() {
    DrawScrollMarks();
    PaintCell(cell_, FocusAttr);
    switch (ReadCommand(run_)) {
      case KeyTab:
        PaintCell(cell_, BoxAttr);
        paneFocus_ = false;
        break;
      case KeyEsc: leave_ = true; break;
      case KeyEnter:
        run_.output.SelectIndex(static_cast<size_t>(pending_));
        leave_ = true;
        break;
      case Extended | scan::Left:
        if (!CellLeft(cell_)) MoveCell(-1);
        break;
      case Extended | scan::Right:
        if (CellLeft(cell_) && first_ + cell_ + 1 <= last_) MoveCell(1);
        break;
      case Extended | scan::Up:
        if (cell_ >= 2) MoveCell(-2);
        else if (HasPrev(first_)) ScrollPaneDown();
        break;
      case Extended | scan::Down:
        if (cell_ < 4) {
          if (first_ + cell_ + 2 <= last_) MoveCell(2);
        } else if (HasNext(last_)) {
          ScrollPaneUp();
        }
        break;
      default: break;
    }
  }

  void CheckBoxKey() {
    DrawCheckBox(box_, true);
    const int key = ReadCommand(run_);
    const auto moveTo = [&](int number) {
      DrawCheckBox(box_, false);
      box_ = number;
    };
    switch (key) {
      case KeyTab:
        DrawCheckBox(box_, false);
        paneFocus_ = true;
        break;
      case KeyEnter:
      case KeySpace: Toggle(box_); break;
      case KeyEsc: leave_ = true; break;
      case Extended | scan::Up: if (box_ >= 2) moveTo(box_ - 2); break;
      case Extended | scan::Down: if (box_ + 2 < boxCount_) moveTo(box_ + 2); break;
      case Extended | scan::Left: if (box_ % 2 == 1) moveTo(box_ - 1); break;
      case Extended | scan::Right: if (box_ % 2 == 0) moveTo(box_ + 1); break;
      default: break;
    }
  }

  // --- the check-box actions ---
  void Toggle(int number) {
    if (editing_) {
      ToggleEdit(number);
      return;
    }
    bool& flag = Flag(number);
    switch (number) {
      case BoxDedupeDisk:
      case BoxSounds: flag = !flag; return;
      case BoxDeleteSource:
        if (!run_.area.on) {
          flag = !flag;
          return;
        }
        break;
      case BoxOnlyTag:
      case BoxOnlyOrigin:
        if (flag) return;  // cannot be switched off here
        break;
      default:
        if (flag) {
          flag = false;  // the list keeps its order and its lines
          return;
        }
    }
    flag = true;
    // Recorded positions would name the wrong lines once the list is rebuilt.
    ClearUndo(run_.undo);
    ShowAlert(run_, AlertUndoEliminated, 40);
    LineList& list = run_.lines.lineList;
    switch (number) {
      case BoxSortTags:
        SortTaglines(list, SortOrder(run_.settings, list));
        NewView(list.head(), 1);
        break;
      case BoxDedupeMem: {
        DedupeLines(list, run_.settings.sets());
        NewView(list.head(), run_.view.firstRow);
        break;
      }
      case BoxSortOrigins: {
        if (!list.tail() || list.tail()->kind != LineKind::Origin) return;
        SortOrigins(list, SortOrder(run_.settings, list));
        LineNode* separator = list.tail();
        while (separator->kind != LineKind::Separator) separator = separator->prev;
        NewView(separator, 2);
        break;
      }
      case BoxOnlyTag: {
        if (!list.tail() || list.tail()->kind != LineKind::Origin) return;
        DropOrigins(list);
        NewView(list.head(), 1);
        break;
      }
      case BoxOnlyOrigin: {
        DropTaglines(list);
        NewView(list.head(), 1);
        break;
      }
      case BoxDeleteSource:  // Sort by SEEN
        SortBySeen(list, run_.area.seen);
        NewView(list.head(), 1);
        break;
      default: break;
    }
  }

  void ToggleEdit(int number) {
    bool& flag = run_.settings.*EditCheckBoxes[static_cast<size_t>(number)].flag;
    if (number == EditSounds || (flag && number != EditOnlyLong)) {
      flag = !flag;  // switched off, a sort or a clean leaves the list as it is
      return;
    }
    flag = !flag;
    ClearUndo(run_.undo);
    ShowAlert(run_, AlertUndoEliminated, 40);
    switch (number) {
      case EditSort: SortTaglineFile(run_); break;
      case EditDedupe:
        // The pairs are shown over the list; the dialog comes back after them.
        RestoreScreenBody(m_, saved_);
        DedupeTaglineFile(run_);
        break;
      case EditOnlyLong: ShowOnlyLong(run_, flag); break;
      default: break;
    }
    NewView(run_.lines.lineList.head(), 1);
  }

  // Shows the list from `top` with the bar on window row `barRow` and draws the dialog
  // again over it.
  void NewView(LineNode* top, int barRow) {
    ShowWindow(run_, top, top ? LinePosition(top) : 1, barRow);

    SaveScreenBody(m_, saved_);
    DrawBoxAndPane();
  }

  Run& run_;
  Machine& m_;
  const bool editing_;
  const CheckBox* const boxes_;
  const int boxCount_;
  const std::array<std::string, 10>& lines_;
  ScreenBuffer saved_{};
  int top_ = BoxTop;  // the box's first row
  bool paneFocus_ = true;
  // Check boxes, pane cells and entries count from 0.
  int box_ = 0;
  int cell_ = 0;
  int pending_ = 0;
  int first_ = 0;
  int last_ = 0;
  bool leave_ = false;
};

}  // namespace

void OptionsDialog(Run& run) { Dialog(run).Show(); }

}  // namespace kestro
