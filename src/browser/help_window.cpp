/*
 * Draws a window of colour-coded text over the screen body, scrolls it line by line and puts the
 * body back when it closes. The first and last lines of one table are the frame's edges; the 19
 * rows between them show a run of the other lines, chosen by a single number, the first line in
 * sight. ShowHelp holds that number and hands it to the drawing helpers, which take their rows
 * from the layout on each call, so a redraw fits a changed screen. The body has to be saved before
 * the window is first drawn.
 */
#include "browser/help_window.h"

#include <array>
#include <cstdint>

#include "browser/run.h"
#include "browser/keyboard.h"
#include "browser/screen_layers.h"
#include "platform/keys.h"
#include "screen/layout.h"
#include "screen/primitives.h"

namespace kestro {

namespace {

// Lines 1 to 45 in CP437, colours inline: \1F frame and text, \1B title and bullets,
// \1A key names, \13 scroll track.
constexpr std::array<std::string_view, 45> HelpText = {
    "\\1F \xDA\xC4 \\1BHelp\\1F \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF ",
    "\\1F \xB3                                                          \xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F To move the selection bar, use the Keys: \\1AUp\\1F, \\1ADown\\1F,   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    \\1APgUp\\1F, \\1APgDn\\1F, \\1AHome\\1F and \\1AEnd\\1F.                            \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F To save a line into the TAGs file, place  the  bar   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    on it and press the \\1AEnter\\1F key.                       \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F To edit a line, press the \\1AInsert\\1F  key.  To  finish   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    the edition press the \\1AEnter\\1F key, or to cancel  the   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    changes press \\1AEscape\\1F.                                \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F To delete a line without saving it  to  the  file,   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    press the \\1ADel\\1F key.                                   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F To modify some environment variables, and also the   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    output file, press \\1AF2\\1F.                               \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F To go to the beginning of the  other  list,  press   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    the \\1ATab\\1F key.                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F To find a line, press \\1A/\\1F or \\1AF7\\1F and type a part of it: \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    \\1AEnter\\1F keeps the line found, \\1AEsc\\1F goes back. \\1AF3\\1F or \\1An\\1F   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    finds the next one, \\1AShift-F3\\1F or \\1AN\\1F the one before.    \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F To  save  all  the  lines  in  the  actual   list,   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    press \\1ACtrl-Enter\\1F.                                    \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F To Undo the last operation, press \\1ACtrl-Z\\1F.            \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F To mark or unmark a line, press \\1ASpace\\1F. \\1AEnter\\1F, \\1ADel\\1F    \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    and \\1AF6\\1F then act on all the marked lines at once.     \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F With \\1A--edit\\1F FILE the list is the tagline file        \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    itself: \\1ACtrl-S\\1F or \\1AF10\\1F writes it back, \\1AEnter\\1F copies   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    a line to another /F: file and \\1AF6\\1F moves it. \\1AEsc\\1F      \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    asks first when there are changes not yet written.   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F To exit the program, press \\1AEsc\\1F.                      \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                         \\13\xB0\\1F\xB3 ",
    "\\1F \xB3  \\1B\xFE\\1F Likewise, when the last line is removed  from  the   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    lists (separator is not included) the program will   \\13\xB0\\1F\xB3 ",
    "\\1F \xB3    exit.                                                \\13\xB0\\1F\xB3 ",
    "\\1F \xB3                                                          \xB3 ",
    "\\1F \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 ",
};

constexpr int Left = 9;
constexpr int PcTitleRow = 2;  // at 25 rows; the window keeps the middle of the body
constexpr int ShownLines = 19;
constexpr int FirstScrollLine = 2;
constexpr int BottomLine = static_cast<int>(HelpText.size());
constexpr int LastScrollLine = BottomLine - 1;
// Tied to the text: from column 9, a blank, the frame and 57 cells put a line's own track
// character at 9 + 2 + 57 = 68. A change to Left or to the width of the lines has to be matched
// here.
constexpr int BarColumn = 68;
constexpr int ThumbHeight = 5;
constexpr uint8_t ArrowAttr = 0x31;
constexpr uint8_t TrackAttr = 0x13;
constexpr uint8_t UpArrow = 0x18, DownArrow = 0x19, Track = 0xB0, Thumb = 0xDB;

// Takes 0 to 9 and capital A to F, so 'F' gives 15; nothing else is checked, and a small 'a' would
// give 42.
uint8_t HexValue(char c) {
  const auto u = static_cast<uint8_t>(c);
  return c >= '0' && c <= '9' ? static_cast<uint8_t>(u - '0') : static_cast<uint8_t>(u - 0x41 + 10);
}

int TitleRow(const Machine& m) { return LayoutOf(m).Centred(PcTitleRow); }
int FirstTextRow(const Machine& m) { return TitleRow(m) + 1; }

// `f` is the number of the first text line in sight, from 2 to 26.
void DrawScrollBar(Machine& m, int f) {
  const int first = FirstTextRow(m);
  PutCell(m, first, BarColumn, UpArrow, ArrowAttr);
  for (int r = first + 1; r < first + ShownLines - 1; ++r) PutCell(m, r, BarColumn, Track, TrackAttr);
  PutCell(m, first + ShownLines - 1, BarColumn, DownArrow, ArrowAttr);
  // The thumb runs down the track as the text scrolls from its top to its end.
  const int track = ShownLines - 2 - ThumbHeight;
  // The number of positions below the first: 44 - 19 + 1 - 2 = 24. The text has to stay longer
  // than the window, as a text that just fills it would make this zero, and the next line divides
  // by it.
  const int steps = LastScrollLine - ShownLines + 1 - FirstScrollLine;
  // Multiplying before dividing keeps the integer result exact enough to move the thumb every
  // second line: f = 2 gives the row under the up arrow, f = 14 six rows lower, f = 26 twelve
  // lower, where the thumb ends just above the down arrow.
  const int top = first + 1 + (f - FirstScrollLine) * track / steps;
  for (int r = top; r < top + ThumbHeight; ++r) PutChar(m, r, BarColumn, Thumb);
}

void DrawLines(Machine& m, int f) {
  for (int j = f; j < f + ShownLines; ++j) WriteColoured(m, Left, j - f + FirstTextRow(m), HelpLine(j));
  // Comes after the text, whose lines carry plain track characters in the bar's column and would
  // wipe out the arrows and the thumb.
  DrawScrollBar(m, f);
}

}  // namespace

// Lines count from 1 to HelpLineCount(); the range is not checked. The view points into the
// constant table, so it stays valid.
std::string_view HelpLine(int line) { return HelpText[static_cast<size_t>(line - 1)]; }
int HelpLineCount() { return BottomLine; }

void WriteColoured(Machine& m, int column, int row, std::string_view text) {
  // Text before the first code is drawn in the normal grey on black.
  uint8_t a = 0x07;
  // Counts cells, not bytes: a colour code takes up three bytes of the text but no column.
  int k = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash without two characters after it is drawn as a character.
    if (text[i] == '\\' && i + 2 < text.size()) {
      // The first digit is the background and the second the foreground, so 1F becomes 16 * 1 + 15
      // = 0x1F. The colour holds until the next code.
      a = static_cast<uint8_t>(16 * HexValue(text[i + 1]) + HexValue(text[i + 2]));
      i += 2;
      continue;
    }
    // Cells past the end of the row are dropped rather than spilled onto the next row.
    if (column + k < ScreenColumns) PutCell(m, row, column + k, static_cast<uint8_t>(text[i]), a);
    ++k;
  }
}

void ShowHelp(Run& run) {
  Machine& m = run.machine;
  ScreenBuffer saved;
  SaveScreenBody(m, saved);
  int f = FirstScrollLine;
  // Captures `f` by reference, so a redraw after scrolling shows the lines then in sight, not the
  // first ones.
  const auto draw = [&] {
    WriteColoured(m, Left, TitleRow(m), HelpLine(1));
    WriteColoured(m, Left, FirstTextRow(m) + ShownLines, HelpLine(BottomLine));
    DrawLines(m, f);
  };

  WaitRetrace(m);
  draw();
  // When the screen is laid out again, the body now under the window is saved before the window
  // covers it; otherwise closing would bring back the old layout. The layer is declared after
  // `saved` and `f`, which its callback uses, and so is gone before they are.
  const ScreenLayers::Layer layer = run.layers.Push(m, [&] {
    SaveScreenBody(m, saved);
    draw();
  });

  for (;;) {
    WaitRetrace(m);
    FollowPicture(run);
    // ReadKey is reached only with a key waiting, so FollowPicture gets its turn on every pass
    // while the user reads.
    if (!KeyWaiting(m)) continue;
    const uint8_t key = ReadKey(run);
    if (key == 0) {
      // The second byte of an extended key is taken even when it is not an arrow; left behind, it
      // would be read as a key of its own on the next pass.
      const uint8_t code = ReadKey(run);
      const bool scroll = (code == scan::Up && f > FirstScrollLine) ||
                          (code == scan::Down && f + ShownLines - 1 < LastScrollLine);
      if (scroll) {
        f += code == scan::Up ? -1 : 1;
        WaitRetrace(m);
        // The top and bottom edges do not scroll, so only the rows between them are drawn again.
        DrawLines(m, f);
      }
      continue;
    }
    if (key == KeyEnter || key == KeyEsc) break;
  }

  WaitRetrace(m);
  RestoreScreenBody(m, saved);
}

}  // namespace kestro
