// Renders the 80-column cell surface as terminal output, from column `left` of the terminal: only the cells that differ from
// what the terminal already shows, only the colour parameters that change, short
// cursor moves, and a band of rows that moved by one row scrolled by the terminal
// itself. Pure: it appends bytes to a string and remembers what it sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cell.h"
#include "platform/charset.h"

namespace kestro {

enum class ColorDepth {
  Eight,      // 8 ANSI colours, bright foregrounds as bold
  Sixteen,    // 16 ANSI colours (90-97, 100-107)
  TrueColor,  // the exact CGA colours by 24-bit SGR
  Mono,       // no colours (or NO_COLOR): coloured backgrounds as reverse video, bright as bold
};

enum class CursorStyle {
  None,     // the terminal cannot change the cursor's shape
  Decscusr, // CSI n SP q
  Linux,    // the Linux console's CSI ? n c
};

struct TerminalCaps {
  ColorDepth depth = ColorDepth::Sixteen;
  CursorStyle cursorStyle = CursorStyle::Decscusr;
  std::string hideCursor = "\x1b[?25l";
  std::string showCursor = "\x1b[?25h";
  // Scroll regions (DECSTBM) with LF at the bottom margin and ESC M at the top one.
  bool scrollRegion = true;
  // The terminal's own character set: UTF-8, or an 8-bit set whose bytes it shows. An
  // 8-bit terminal draws lines and blocks through its alternate character set (terminfo
  // acsc: pairs of a VT100 line-drawing letter and the terminal's byte for it, entered
  // and left by smacs and rmacs) and what it cannot show as a close ASCII stand-in.
  Charset charset = Charset::Utf8;
  std::string acsc;
  std::string enterAcs, exitAcs;
  // The columns the terminal gives a message character (wcwidth); null: one for each.
  // A character that would not take exactly one is drawn as a stand-in.
  int (*charWidth)(char32_t) = nullptr;
};

// A glyph as a terminal in `set` shows it outside its alternate character set: its bytes
// in that set, or a close ASCII stand-in.
void AppendTerminalGlyph(Charset set, char32_t glyph, std::string& out);

// The CGA palette in DOS order, as 0xRRGGBB.
uint32_t CgaRgb(int color);

class ScreenWriter {
 public:
  explicit ScreenWriter(TerminalCaps caps = {}) : caps_(std::move(caps)) {}

  // Appends what makes the terminal show frame with the cursor at (column, row) in
  // the given shape (0 hidden, 1 underline, 2 and up block).
  void Render(const ScreenBuffer& frame, int cursorColumn, int cursorRow, uint8_t cursorShape, std::string& out);

  // True when Render would send nothing for this frame and cursor.
  bool Shows(const ScreenBuffer& frame, int cursorColumn, int cursorRow, uint8_t cursorShape) const;

  // The terminal's picture and modes are unknown (after a clear, a resize, a stop):
  // the next Render sends everything.
  void Invalidate();
  // The terminal column the picture's column 0 stands on; a change redraws everything.
  void SetLeft(int left);

  // The bytes that put cursor shape and colours back to the terminal's defaults.
  std::string ResetSequence() const;

  const TerminalCaps& caps() const { return caps_; }

 private:
  using StaleRows = std::vector<char>;

  // Where a band of rows moved by one row against the shown picture, lets the terminal
  // move it and marks the row that scrolled in as stale.
  void ScrollBand(const ScreenBuffer& frame, StaleRows& stale, std::string& out);
  void HideCursor(std::string& out);
  void MoveTo(const ScreenBuffer& frame, int row, int column, std::string& out);
  void SetAttribute(uint8_t attr, std::string& out);
  void PutGlyph(const Cell& cell, std::string& out, bool wide = false);
  // A wide character at (row, column) drawn over both its cells: only on a UTF-8 terminal,
  // and only with its right half after it.
  bool WideShown(const ScreenBuffer& frame, int row, int column) const;
  // Leaves the alternate character set when it is on.
  void EndAcs(std::string& out);
  void SetShape(uint8_t shape, std::string& out);

  TerminalCaps caps_;
  ScreenBuffer shown_{};
  bool shownValid_ = false;
  int left_ = 0;                // the terminal column of the picture's column 0
  int row_ = -1, column_ = -1;  // where the terminal's cursor is, in picture cells; -1 unknown
  int attr_ = -1;               // the attribute the terminal draws with; -1 unknown, -2 the defaults
  int visible_ = -1;            // cursor shown (1), hidden (0), unknown (-1)
  int shape_ = -1;              // cursor shape last set; -1 unknown
  bool acs_ = false;            // the alternate character set is on
};

}  // namespace kestro
