#include "browser/find_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "browser/browser.h"
#include "browser/keyboard.h"
#include "browser/run.h"
#include "browser/screen_layers.h"
#include "lines/line_search.h"
#include "platform/keys.h"
#include "screen/layout.h"
#include "platform/text_walk.h"
#include "screen/primitives.h"
#include "timer/tick_handler.h"

namespace kestro {

namespace {

// The find line takes the status row left of the gauge: the label, the text, and a
// note at the end of it.
int StatusRow(const Machine& m) { return LayoutOf(m).StatusRow(); }
constexpr int LineFirstColumn = 0;
constexpr int LineLastColumn = 61;
constexpr int LabelColumn = 1;
constexpr std::string_view Label = "Find:";
constexpr int TextColumn = 7;
constexpr int TextCells = 44;  // columns 7 to 50
constexpr int NoteColumn = 52;
constexpr std::string_view WrappedNote = "(wrapped)";
constexpr size_t MaxTextChars = MaxLineText;  // no line holds more

constexpr uint8_t LineAttr = 0x1B;
constexpr uint8_t LabelAttr = 0x1A;
constexpr uint8_t TextAttr = 0x1F;
constexpr uint8_t OfferedAttr = 0x3F;  // the last text, not yet taken up
constexpr uint8_t NotFoundAttr = 0x1C;  // the alert colour
constexpr uint8_t MatchAttr = 0x1E;     // the matching characters in the bar
constexpr uint8_t FindAlertTicks = 35;

// Where the bar stood, to go back to.
struct Place {
  LineNode* top;
  int32_t topPosition;
  int barRow;
  LineNode* current;
};

int32_t CurrentPosition(const BrowserView& v) { return v.topPosition + v.barRow - 1; }

Place Here(const BrowserView& v) { return {v.topNode, v.topPosition, v.barRow, v.currentNode}; }

// Puts the bar on `node` (at list position `position`): a row of the window when it is
// shown there, otherwise the window laid anew with it in the middle.
void PutBarOn(Run& run, LineNode* node, int32_t position) {
  const BrowserView& v = run.view;
  const int32_t top = v.topPosition;
  if (position >= top && position <= v.bottomIndex) {
    PaintRow(run, v.barRow, PlainAttr);
    SetView(run, v.topNode, top, position - top + 1);
    PaintRow(run, v.barRow, BarAttr);
    return;
  }
  const int32_t count = run.lines.lineList.count();
  const int rows = WindowRows(run);
  int32_t newTop = position - (rows - 1) / 2;
  newTop = std::min(newTop, count - rows + 1);
  newTop = std::max(newTop, int32_t{1});
  LineNode* t = node;
  for (int32_t p = position; p > newTop; --p) t = t->prev;
  WaitRetrace(run.machine);
  ShowWindow(run, t, newTop, position - newTop + 1);
}

void GoBack(Run& run, const Place& p) {
  const BrowserView& v = run.view;
  if (v.currentNode == p.current && v.topNode == p.top) {
    PaintRow(run, v.barRow, BarAttr);
    return;
  }
  WaitRetrace(run.machine);
  ShowWindow(run, p.top, p.topPosition, p.barRow);
}

// The bar's cells that show the bytes [span.begin, span.end) of its line, as DrawLine
// lays the line out from column 2.
void ShowMatch(Run& run, const ByteSpan& span) {
  Machine& m = run.machine;
  const BrowserView& v = run.view;
  const std::string_view text = v.currentNode->text();
  const Charset set = run.settings.SetOf(text);
  const int row = Layout::WindowRow(v.barRow);
  int column = Layout::TextColumn;
  TextWalk walk(text, set);
  for (WalkChar at; walk.Next(at);) {
    const bool inside = at.pos >= span.begin && at.pos < span.end;
    if (at.ch == '\t') {
      const int next = (column / 8 + 1) * 8;
      if (next > 78) break;
      column = next;
    } else if (at.ch == '\b') {
      if (column > 1) --column;
    } else if (at.ch == '\r' || at.ch == '\n' || at.ch == '\a') {
      continue;
    } else {
      if (column + at.width - 1 > 78) break;
      for (int k = 0; k < at.width; ++k, ++column)
        if (inside) SetAttributes(m, row, column, column, MatchAttr);
    }
  }
}

class FindLineSession {
 public:
  explicit FindLineSession(Run& run)
      : run_(run), origin_(Here(run.view)), text_(run.find.lastText), offered_(!text_.empty()) {
    cursor_ = text_.size();
  }

  void Open() {
    Machine& m = run_.machine;
    TickBlock& t = run_.tick;
    // The status row is the find line's until it closes: the marquee holds still, and an
    // alert on it ends now.
    savedRow_ = SaveRow();
    if (t.alertActive) {
      t.alertActive = false;
      for (int c = 23; c <= LineLastColumn; ++c) savedRow_[static_cast<size_t>(c)] = Cell{' ', LineAttr};
    }
    t.statusHeld = true;
    // Laid out again, the find line takes the new status row as it stands.
    const ScreenLayers::Layer layer = run_.layers.Push(m, [this] {
      savedRow_ = SaveRow();
      Draw();
    });
    // Any letter the terminal sends, whatever the lines' set: characters come as UTF-8.
    const Charset keys = m.keyCharset();
    m.SetKeyCharset(Charset::Utf8);
    SetCursorShape(m, 1);
    Loop();
    m.SetKeyCharset(keys);
    SetCursorShape(m, 0);
    RestoreRow(savedRow_);
    t.statusHeld = false;
    // What the status line tells of the line under the bar, for the line it is on now.
    if (run_.view.currentNode && !IsSeparator(run_.view.currentNode)) PaintRow(run_, run_.view.barRow, BarAttr);
  }

 private:
  enum class Close { Keep, Back, Up, Down };

  void Loop() {
    for (;;) {
      Draw();
      uint8_t key = ReadKey(run_);
      if (key == KeyEnter) {
        if (offered_) TakeOffered(true);
        return Finish(Close::Keep);
      }
      if (key == KeyEsc) return Finish(Close::Back);
      if (key == KeyBackspace) {
        TakeOffered(false);
        if (cursor_ > 0) {
          text_.erase(--cursor_, 1);
          Search();
        }
        continue;
      }
      if (key != KeyExtended) {
        if (key < 0x20 || key == KeyDelete) continue;
        if (const auto ch = TypedChar(key)) Type(*ch);
        continue;
      }
      switch (ReadKey(run_)) {
        case scan::Up: return Finish(Close::Up);
        case scan::Down: return Finish(Close::Down);
        case scan::Left: TakeOffered(false); if (cursor_ > 0) --cursor_; break;
        case scan::Right: TakeOffered(false); if (cursor_ < text_.size()) ++cursor_; break;
        case scan::Home: TakeOffered(false); cursor_ = 0; break;
        case scan::End: TakeOffered(false); cursor_ = text_.size(); break;
        case scan::Del:
          TakeOffered(false);
          if (cursor_ < text_.size()) {
            text_.erase(cursor_, 1);
            Search();
          }
          break;
        case scan::F3: Step(true); break;
        case scan::ShiftF3: Step(false); break;
        default: break;
      }
    }
  }

  // The character a key byte begins, its bytes read as the terminal sent them.
  std::optional<char32_t> TypedChar(uint8_t key) {
    const Charset set = run_.machine.keyCharset();
    std::string bytes(1, static_cast<char>(key));
    if (IsMultiByte(set) && key >= 0x80) {
      const size_t length = key >= 0xF0 ? 4 : key >= 0xE0 ? 3 : key >= 0xC0 ? 2 : 1;
      if (length == 1) return std::nullopt;
      while (bytes.size() < length) {
        if (!KeyWaiting(run_.machine)) return std::nullopt;
        const uint8_t next = ReadKey(run_);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        bytes += static_cast<char>(next);
      }
    }
    const WalkChar at = FirstChar(bytes, set);
    if (at.length != bytes.size() || IsEscape(at.ch)) return std::nullopt;
    return UnicodeOf(at.ch, set);
  }

  void Type(char32_t ch) {
    if (offered_) {
      // A character typed over the offered text starts a new one.
      offered_ = false;
      text_.clear();
      cursor_ = 0;
    }
    if (text_.size() >= MaxTextChars) return;
    text_.insert(cursor_++, 1, ch);
    Search();
  }

  // The offered text becomes the one being edited; when `search`, it is looked for.
  void TakeOffered(bool search) {
    if (!offered_) return;
    offered_ = false;
    if (search) Search();
  }

  // From the line the find line opened on, round the ends.
  void Search() {
    wrapped_ = false;
    if (text_.empty()) {
      notFound_ = false;
      match_.reset();
      GoBack(run_, origin_);
      return;
    }
    const TextMatcher matcher(text_);
    const SearchHit hit = SearchLines(run_.lines.lineList, origin_.current, origin_.topPosition + origin_.barRow - 1,
                                      true, true, matcher, run_.settings.sets());
    Show(hit, matcher);
  }

  // F3 and Shift-F3 inside the find line: on from the line found.
  void Step(bool forward) {
    TakeOffered(false);
    if (text_.empty()) return;
    const TextMatcher matcher(text_);
    const BrowserView& v = run_.view;
    Show(SearchLines(run_.lines.lineList, v.currentNode, CurrentPosition(v), forward, false, matcher,
                     run_.settings.sets()),
         matcher);
  }

  void Show(const SearchHit& hit, const TextMatcher& matcher) {
    if (!hit.node) {
      if (!notFound_ && run_.settings.sound) SetSpeaker(run_.machine, true);
      notFound_ = true;
      return;
    }
    notFound_ = false;
    wrapped_ = hit.wrapped;
    PutBarOn(run_, hit.node, hit.position);
    match_ = matcher.Find(hit.node->text(), run_.settings.SetOf(hit.node->text()));
  }

  void Finish(Close how) {
    BrowserView& v = run_.view;
    if (how == Close::Back) {
      GoBack(run_, origin_);
    } else {
      if (!text_.empty() && !offered_) run_.find.lastText = text_;
      PaintRow(run_, v.barRow, BarAttr);  // the match's colours go with the find line
    }
    if (how == Close::Up) {
      MoveUp(run_);
      if (IsSeparator(v.currentNode)) MoveUp(run_);
    } else if (how == Close::Down) {
      MoveDown(run_);
      if (IsSeparator(v.currentNode)) MoveDown(run_);
    }
  }

  void Draw() {
    Machine& m = run_.machine;
    WaitRetrace(m);
    // The bar is painted anew: the colours of an earlier match go. First, as what it
    // shows on the status line is covered by the find line.
    PaintRow(run_, run_.view.barRow, BarAttr);
    if (match_ && !notFound_) ShowMatch(run_, *match_);
    const int status = StatusRow(m);
    for (int c = LineFirstColumn; c <= LineLastColumn; ++c) PutCell(m, status, c, ' ', LineAttr);
    PutText(m, status, LabelColumn, Label, LabelAttr);
    // The text scrolls so that the cursor stays in sight.
    if (cursor_ < first_) first_ = cursor_;
    if (cursor_ >= first_ + TextCells) first_ = cursor_ - TextCells + 1;
    const uint8_t attr = offered_ ? OfferedAttr : notFound_ ? NotFoundAttr : TextAttr;
    for (size_t i = first_; i < text_.size() && i < first_ + TextCells; ++i)
      PutCell(m, status, TextColumn + static_cast<int>(i - first_), MakeCell(TextCellChar(text_[i]), attr));
    if (wrapped_ && !notFound_) PutText(m, status, NoteColumn, WrappedNote, LineAttr);
    MoveCursor(m, {status, TextColumn + static_cast<int>(cursor_ - first_)});
  }

  std::array<Cell, ScreenColumns> SaveRow() const {
    std::array<Cell, ScreenColumns> row;
    for (int c = 0; c < ScreenColumns; ++c) row[static_cast<size_t>(c)] = run_.machine.CellAt(StatusRow(run_.machine), c);
    return row;
  }
  void RestoreRow(const std::array<Cell, ScreenColumns>& row) {
    for (int c = LineFirstColumn; c <= LineLastColumn; ++c) PutCell(run_.machine, StatusRow(run_.machine), c, row[static_cast<size_t>(c)]);
  }

  Run& run_;
  const Place origin_;
  std::u32string text_;
  bool offered_;
  size_t cursor_ = 0;
  size_t first_ = 0;  // the first character in sight
  bool notFound_ = false;
  bool wrapped_ = false;
  std::optional<ByteSpan> match_;
  std::array<Cell, ScreenColumns> savedRow_{};
};

}  // namespace

void FindLine(Run& run) {
  if (!run.view.currentNode) return;
  FindLineSession(run).Open();
}

void FindAgain(Run& run, bool forward) {
  if (!run.view.currentNode) return;
  if (run.find.lastText.empty()) {
    FindLine(run);
    return;
  }
  const TextMatcher matcher(run.find.lastText);
  const BrowserView& v = run.view;
  const SearchHit hit =
      SearchLines(run.lines.lineList, v.currentNode, CurrentPosition(v), forward, false, matcher, run.settings.sets());
  if (!hit.node) {
    ShowAlert(run, AlertNotFound, FindAlertTicks);
    return;
  }
  PutBarOn(run, hit.node, hit.position);
  if (hit.wrapped) ShowAlert(run, forward ? AlertWrappedToTop : AlertWrappedToBottom, FindAlertTicks);
}

}  // namespace kestro
