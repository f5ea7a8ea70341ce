#include "platform/screen_writer.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"

namespace kestro {

namespace {

constexpr std::array<uint32_t, 16> Cga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// DOS colour order (blue is 1, red is 4) to the ANSI order (red is 1, blue is 4).
constexpr std::array<int, 8> AnsiIndex = {0, 4, 2, 6, 1, 5, 3, 7};

// A gap this short on the same row is cheaper to redraw than to jump over.
constexpr int MaxRedrawGap = 4;

// Fewer rows moved by one are cheaper redrawn than scrolled, and a shift of at least
// this many whole rows does not happen by chance in an ordinary redraw.
constexpr int MinScrollRows = 4;

// About the bytes a scroll takes (colours off, margins, move, scroll, margins reset), in
// cells drawn.
constexpr int ScrollCost = 24;

// The attribute state after SGR 0: not a DOS attribute, but known.
constexpr int DefaultAttr = -2;

bool SameRow(const ScreenBuffer& a, int rowA, const ScreenBuffer& b, int rowB) {
  const auto first = a.begin() + rowA * ScreenColumns;
  return std::equal(first, first + ScreenColumns, b.begin() + rowB * ScreenColumns);
}

int DifferingCells(const ScreenBuffer& a, int rowA, const ScreenBuffer& b, int rowB) {
  int n = 0;
  for (int c = 0; c < ScreenColumns; ++c)
    n += a[static_cast<size_t>(rowA * ScreenColumns + c)] == b[static_cast<size_t>(rowB * ScreenColumns + c)] ? 0 : 1;
  return n;
}

void CopyRow(ScreenBuffer& buffer, int from, int to) {
  std::copy_n(buffer.begin() + from * ScreenColumns, ScreenColumns, buffer.begin() + to * ScreenColumns);
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendParam(std::string& params, const std::string& p) {
  if (!params.empty()) params += ';';
  params += p;
}

std::string ForegroundParam(ColorDepth depth, int color) {
  switch (depth) {
    case ColorDepth::TrueColor: {
      const uint32_t rgb = Cga[static_cast<size_t>(color)];
      return "38;2;" + std::to_string(rgb >> 16) + ';' + std::to_string((rgb >> 8) & 0xFF) + ';' +
             std::to_string(rgb & 0xFF);
    }
    case ColorDepth::Sixteen:
      return std::to_string((color < 8 ? 30 : 90) + AnsiIndex[static_cast<size_t>(color & 7)]);
    case ColorDepth::Mono:
    case ColorDepth::Eight:
      break;
  }
  return std::to_string(30 + AnsiIndex[static_cast<size_t>(color & 7)]);
}

std::string BackgroundParam(ColorDepth depth, int color) {
  if (depth == ColorDepth::TrueColor) {
    const uint32_t rgb = Cga[static_cast<size_t>(color)];
    return "48;2;" + std::to_string(rgb >> 16) + ';' + std::to_string((rgb >> 8) & 0xFF) + ';' +
           std::to_string(rgb & 0xFF);
  }
  return std::to_string(40 + AnsiIndex[static_cast<size_t>(color & 7)]);
}

size_t GlyphBytes(const TerminalCaps& caps, const Cell& cell) {
  const char32_t g = CellGlyph(cell);
  if (caps.charset != Charset::Utf8 || g < 0x80) return 1;
  return g < 0x800 ? 2 : g < 0x10000 ? 3 : 4;
}

// The VT100 line-drawing letter of a glyph, or 0. Double lines have only single ones.
char AcsLetter(char32_t g) {
  switch (g) {
    case 0x250C: case 0x2552: case 0x2553: case 0x2554: return 'l';
    case 0x2510: case 0x2555: case 0x2556: case 0x2557: return 'k';
    case 0x2514: case 0x2558: case 0x2559: case 0x255A: return 'm';
    case 0x2518: case 0x255B: case 0x255C: case 0x255D: return 'j';
    case 0x251C: case 0x255E: case 0x255F: case 0x2560: return 't';
    case 0x2524: case 0x2561: case 0x2562: case 0x2563: return 'u';
    case 0x252C: case 0x2564: case 0x2565: case 0x2566: return 'w';
    case 0x2534: case 0x2567: case 0x2568: case 0x2569: return 'v';
    case 0x253C: case 0x256A: case 0x256B: case 0x256C: return 'n';
    case 0x2500: case 0x2550: return 'q';
    case 0x2502: case 0x2551: return 'x';
    case 0x2591: case 0x2592: return 'a';
    case 0x2593: case 0x2588: return '0';
    case 0x2191: case 0x25B2: return '-';
    case 0x2193: case 0x25BC: return '.';
    case 0x2190: case 0x25C4: return ',';
    case 0x2192: case 0x25BA: return '+';
    case 0x2666: return '`';
    case 0x00B0: return 'f';
    case 0x00B1: return 'g';
    case 0x2264: return 'y';
    case 0x2265: return 'z';
    case 0x03C0: return '{';
    case 0x00B7: case 0x2219: return '~';
    default: return 0;
  }
}

// What an 8-bit terminal shows for a glyph it has neither in its set nor in acsc.
char StandIn(char32_t g) {
  if (const char a = AcsLetter(g)) {
    switch (a) {
      case 'q': return '-';
      case 'x': return '|';
      case 'a': case '0': return '#';
      case '-': return '^';
      case '.': return 'v';
      case ',': return '<';
      case '+': return '>';
      case '~': return '.';
      case 'f': return 'o';
      case 'y': return '<';
      case 'z': return '>';
      default: return '+';
    }
  }
  switch (g) {
    case 0x2580: case 0x2584: case 0x258C: case 0x2590: case 0x25A0: return '#';
    case 0x2022: case 0x25D8: case 0x25CB: case 0x25D9: return 'o';
    case 0x00A0: return ' ';
    case 0x2302: return '^';
    case 0x2195: case 0x21A8: case 0x2194: return '|';
    default: return '?';
  }
}

}  // namespace

void AppendTerminalGlyph(Charset set, char32_t glyph, std::string& out) {
  if (set == Charset::Utf8) {
    AppendUtf8(out, glyph);
    return;
  }
  if (!IsEscape(glyph) && EncodeChar(set, glyph, out)) return;
  out += StandIn(glyph);
}

uint32_t CgaRgb(int color) { return Cga[static_cast<size_t>(color & 15)]; }

void ScreenWriter::SetLeft(int left) {
  if (left == left_) return;
  left_ = left;
  Invalidate();
}

void ScreenWriter::Invalidate() {
  shownValid_ = false;
  row_ = column_ = -1;
  attr_ = -1;
  visible_ = -1;
  shape_ = -1;
  acs_ = false;
}

std::string ScreenWriter::ResetSequence() const {
  std::string s = caps_.exitAcs + "\x1b[0m";
  if (caps_.cursorStyle == CursorStyle::Decscusr) s += "\x1b[0 q";
  if (caps_.cursorStyle == CursorStyle::Linux) s += "\x1b[?0c";
  return s;
}

bool ScreenWriter::Shows(const ScreenBuffer& frame, int cursorColumn, int cursorRow, uint8_t cursorShape) const {
  if (!shownValid_ || frame != shown_) return false;
  if (cursorShape == 0) return visible_ == 0;
  const int row = std::clamp(cursorRow, 0, frame.rows() - 1);
  const int column = std::clamp(cursorColumn, 0, ScreenColumns - 1);
  if (row != row_ || column != column_ || visible_ != 1) return false;
  return caps_.cursorStyle == CursorStyle::None || shape_ == std::min<int>(cursorShape, 3);
}

void ScreenWriter::HideCursor(std::string& out) {
  if (visible_ == 0) return;
  out += caps_.hideCursor;
  visible_ = 0;
  if (caps_.cursorStyle == CursorStyle::Linux) shape_ = -1;
}

void ScreenWriter::ScrollBand(const ScreenBuffer& frame, StaleRows& stale, std::string& out) {
  // Each row the frame would take from its neighbour instead of redrawing counts one
  // for the shift, each row that is right where it is but would be moved away one
  // against; the band is the run with the best sum, from a row that gains to a row
  // that gains.
  struct Band {
    int first = 0, last = -1, sum = 0, gains = 0;
  };
  Band best;
  bool bestUp = true;
  for (const bool up : {true, false}) {
    const int from = up ? 0 : 1, to = up ? frame.rows() - 1 : frame.rows();
    Band run;
    for (int r = from; r < to; ++r) {
      const bool inPlace = SameRow(frame, r, shown_, r);
      const bool shifted = SameRow(frame, r, shown_, up ? r + 1 : r - 1);
      const int score = shifted && !inPlace ? 1 : inPlace && !shifted ? -1 : 0;
      if (run.sum <= 0) {
        if (score <= 0) continue;
        run = Band{r, r, 0, 0};
      }
      run.sum += score;
      if (score <= 0) continue;
      ++run.gains;
      run.last = r;
      if (run.sum > best.sum) {
        best = run;
        bestUp = up;
      }
    }
  }
  // The rows that moved plus the one that scrolls in.
  const int top = bestUp ? best.first : best.first - 1;
  const int bottom = bestUp ? best.last + 1 : best.last;
  if (best.gains < MinScrollRows || 2 * best.gains <= bottom - top + 1) return;
  // Rows that differ in a cell or two are cheap to mend in place; the scroll must save
  // more than it costs, the whole new row included.
  int saved = 0;
  for (int r = best.first; r <= best.last; ++r)
    saved += DifferingCells(frame, r, shown_, r) - DifferingCells(frame, r, shown_, bestUp ? r + 1 : r - 1);
  const int incoming = bestUp ? bottom : top;
  saved += DifferingCells(frame, incoming, shown_, incoming) - ScreenColumns;
  if (saved <= ScrollCost) return;

  HideCursor(out);
  // The line that scrolls in takes the current background on some terminals and the
  // default one on others; with the defaults set it matches the cleared screen at
  // least beyond the picture's columns. Its cells in the picture are redrawn anyway.
  if (attr_ != DefaultAttr) {
    out += "\x1b[0m";
    attr_ = DefaultAttr;
  }
  out += "\x1b[";
  AppendNumber(out, top + 1);
  out += ';';
  AppendNumber(out, bottom + 1);
  out += 'r';
  out += "\x1b[";
  AppendNumber(out, (bestUp ? bottom : top) + 1);
  out += 'H';
  out += bestUp ? "\n" : "\x1bM";
  out += "\x1b[r";
  // Setting the margins homes the cursor; where exactly is left to the next move.
  row_ = column_ = -1;
  if (bestUp) {
    for (int r = top; r < bottom; ++r) CopyRow(shown_, r + 1, r);
    stale[static_cast<size_t>(bottom)] = true;
  } else {
    for (int r = bottom; r > top; --r) CopyRow(shown_, r - 1, r);
    stale[static_cast<size_t>(top)] = true;
  }
}

void ScreenWriter::Render(const ScreenBuffer& frame, int cursorColumn, int cursorRow, uint8_t cursorShape,
                          std::string& out) {
  if (shown_.rows() != frame.rows()) {
    shown_ = ScreenBuffer(frame.rows());
    shownValid_ = false;
  }
  StaleRows stale(static_cast<size_t>(frame.rows()), 0);
  if (shownValid_ && caps_.scrollRegion) ScrollBand(frame, stale, out);
  for (int r = 0; r < frame.rows(); ++r) {
    for (int c = 0; c < ScreenColumns; ++c) {
      const auto i = static_cast<size_t>(r * ScreenColumns + c);
      if (shownValid_ && !stale[static_cast<size_t>(r)] && frame[i] == shown_[i]) continue;
      // A cursor jumping across the screen while cells are drawn would flicker.
      // The right half of a wide character goes out with its left one.
      if (IsRightHalf(frame[i]) && WideShown(frame, r, c - 1)) {
        shown_[i] = frame[i];
        continue;
      }
      HideCursor(out);
      MoveTo(frame, r, c, out);
      SetAttribute(frame[i].attr, out);
      const bool wide = WideShown(frame, r, c);
      PutGlyph(frame[i], out, wide);
      shown_[i] = frame[i];
      if (wide) {
        shown_[i + 1] = frame[i + 1];
        ++c;
        // Where the terminal measures the character otherwise, the next cell is reached
        // by an absolute move, and the frame's right edge stays put.
        row_ = column_ = -1;
        continue;
      }
      if (++column_ >= ScreenColumns) row_ = column_ = -1;  // a pending wrap: position unknown
    }
  }
  shownValid_ = true;
  EndAcs(out);

  if (cursorShape == 0) {
    HideCursor(out);
    return;
  }
  const int row = std::clamp(cursorRow, 0, frame.rows() - 1);
  const int column = std::clamp(cursorColumn, 0, ScreenColumns - 1);
  if (row != row_ || column != column_) MoveTo(frame, row, column, out);
  if (visible_ != 1) {
    out += caps_.showCursor;
    visible_ = 1;
  }
  SetShape(cursorShape >= 3 ? 3 : cursorShape, out);
}

void ScreenWriter::MoveTo(const ScreenBuffer& frame, int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  if (row == row_ && column_ >= 0 && column > column_) {
    const int gap = column - column_;
    // Redraw the unchanged cells in between when that is shorter than a jump.
    bool redraw = gap <= MaxRedrawGap;
    size_t bytes = 0;
    for (int c = column_; redraw && c < column; ++c) {
      const Cell& cell = frame[static_cast<size_t>(row * ScreenColumns + c)];
      if (cell.attr != attr_ || !(cell == shown_[static_cast<size_t>(row * ScreenColumns + c)])) redraw = false;
      if (IsWideCell(cell) || IsRightHalf(cell)) redraw = false;
      bytes += GlyphBytes(caps_, cell);
    }
    const size_t jump = gap == 1 ? 3 : 3 + std::to_string(gap).size();
    if (redraw && bytes <= jump) {
      for (int c = column_; c < column; ++c) PutGlyph(frame[static_cast<size_t>(row * ScreenColumns + c)], out);
    } else if (gap == 1) {
      out += "\x1b[C";
    } else {
      out += "\x1b[";
      AppendNumber(out, gap);
      out += 'C';
    }
  } else if (left_ == 0 && column == 0 && row_ >= 0 && row == row_ + 1) {
    out += "\r\n";  // never from the terminal's last row: there is none below it
  } else if (left_ == 0 && column == 0 && row == row_) {
    out += '\r';
  } else {
    const int at = left_ + column;
    out += "\x1b[";
    if (row > 0 || at > 0) AppendNumber(out, row + 1);
    if (at > 0) {
      out += ';';
      AppendNumber(out, at + 1);
    }
    out += 'H';
  }
  row_ = row;
  column_ = column;
}

namespace {

// Without colours: a coloured background is reverse video (the bar, the status line, the
// boxes), a light grey one (the highlight inside a box) stands out of its reverse box as
// bold and underlined, a bright foreground is bold.
std::string MonoParams(uint8_t attr) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  std::string params = "0";
  if (bg == 7) {
    params += ";1;4";
  } else {
    if (bg != 0) params += ";7";
    if (fg >= 8) params += ";1";
  }
  if (attr & 0x80) params += ";5";
  return params;
}

}  // namespace

void ScreenWriter::SetAttribute(uint8_t attr, std::string& out) {
  if (attr_ == attr) return;
  if (caps_.depth == ColorDepth::Mono) {
    const std::string params = MonoParams(attr);
    if (attr_ < 0 || params != MonoParams(static_cast<uint8_t>(attr_))) out += "\x1b[" + params + 'm';
    attr_ = attr;
    return;
  }
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  const bool blink = (attr & 0x80) != 0;
  const bool known = attr_ >= 0;
  const int oldFg = attr_ & 0x0F, oldBg = (attr_ >> 4) & 0x07;
  const bool oldBlink = (attr_ & 0x80) != 0;
  std::string params;
  if (attr_ != DefaultAttr && !known) params = "0";
  if (caps_.depth == ColorDepth::Eight) {
    const bool bold = fg >= 8, oldBold = oldFg >= 8;
    if (!known ? bold : bold != oldBold) AppendParam(params, bold ? "1" : "22");
    if (!known || (fg & 7) != (oldFg & 7)) AppendParam(params, ForegroundParam(caps_.depth, fg));
  } else if (!known || fg != oldFg) {
    AppendParam(params, ForegroundParam(caps_.depth, fg));
  }
  if (!known || bg != oldBg) AppendParam(params, BackgroundParam(caps_.depth, bg));
  if (!known ? blink : blink != oldBlink) AppendParam(params, blink ? "5" : "25");
  out += "\x1b[";
  out += params;
  out += 'm';
  attr_ = attr;
}

void ScreenWriter::EndAcs(std::string& out) {
  if (!acs_) return;
  out += caps_.exitAcs;
  acs_ = false;
}

namespace {

// Each CP437 byte as the UTF-8 a terminal is sent for it, worked out once.
struct Utf8Glyph {
  char bytes[3];
  uint8_t length;
};
const std::array<Utf8Glyph, 256>& Cp437Utf8() {
  static const std::array<Utf8Glyph, 256> table = [] {
    std::array<Utf8Glyph, 256> t{};
    for (int b = 0; b < 256; ++b) {
      char32_t g = Cp437Glyph(static_cast<uint8_t>(b));
      if (g < 0x20 || (g >= 0x7F && g < 0xA0)) g = ' ';
      std::string bytes;
      AppendUtf8(bytes, g);
      Utf8Glyph& e = t[static_cast<size_t>(b)];
      e.length = static_cast<uint8_t>(bytes.size());
      std::copy(bytes.begin(), bytes.end(), e.bytes);
    }
    return t;
  }();
  return table;
}

}  // namespace

bool ScreenWriter::WideShown(const ScreenBuffer& frame, int row, int column) const {
  if (caps_.charset != Charset::Utf8 || column < 0 || column + 1 >= ScreenColumns) return false;
  const auto i = static_cast<size_t>(row * ScreenColumns + column);
  return IsWideCell(frame[i]) && IsRightHalf(frame[i + 1]);
}

void ScreenWriter::PutGlyph(const Cell& cell, std::string& out, bool wide) {
  if (!IsUnicodeCell(cell) && caps_.charset == Charset::Utf8) {
    // Kestro's own CP437 cells on a UTF-8 terminal, the common case.
    const Utf8Glyph& g = Cp437Utf8()[cell.ch & 0xFF];
    out.append(g.bytes, g.length);
    return;
  }
  char32_t g = CellGlyph(cell);
  // Whatever a message holds, it never reaches the terminal as a control.
  if (g < 0x20 || (g >= 0x7F && g < 0xA0)) g = ' ';
  // A character the terminal draws wider or narrower than one cell would shift the frame.
  // An 8-bit terminal draws a byte a cell: what its set lacks goes through its line set
  // or a stand-in, whichever set the character came from.
  // A wide one over its two cells is drawn whatever the width function says: the move
  // after it keeps the frame in place.
  if (!wide && caps_.charset == Charset::Utf8 && IsUnicodeCell(cell) && g >= 0x80 && caps_.charWidth &&
      caps_.charWidth(g) != 1)
    g = caps_.charset == Charset::Utf8 && caps_.charWidth(0xFFFD) == 1 ? 0xFFFD : '?';
  if (caps_.charset == Charset::Utf8) {
    AppendUtf8(out, g);
    return;
  }
  std::string bytes;
  if (EncodeChar(caps_.charset, g, bytes) && !IsEscape(g)) {
    EndAcs(out);
    out += bytes;
    return;
  }
  if (const char letter = AcsLetter(g); letter && !caps_.enterAcs.empty()) {
    for (size_t i = 0; i + 1 < caps_.acsc.size(); i += 2) {
      if (caps_.acsc[i] != letter) continue;
      if (!acs_) out += caps_.enterAcs;
      acs_ = true;
      out += caps_.acsc[i + 1];
      return;
    }
  }
  EndAcs(out);
  out += StandIn(g);
}

void ScreenWriter::SetShape(uint8_t shape, std::string& out) {
  if (shape_ == shape) return;
  shape_ = shape;
  switch (caps_.cursorStyle) {
    case CursorStyle::Decscusr: out += shape == 1 ? "\x1b[3 q" : "\x1b[1 q"; break;
    case CursorStyle::Linux: out += shape == 1 ? "\x1b[?2c" : shape == 2 ? "\x1b[?4c" : "\x1b[?6c"; break;
    case CursorStyle::None: break;
  }
}

}  // namespace kestro
