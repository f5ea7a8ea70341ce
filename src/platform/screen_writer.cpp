#include "platform/screen_writer.h"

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

size_t GlyphBytes(uint8_t ch) {
  const char32_t g = Cp437Glyph(ch);
  return g < 0x80 ? 1 : g < 0x800 ? 2 : 3;
}

}  // namespace

uint32_t CgaRgb(int color) { return Cga[static_cast<size_t>(color & 15)]; }

void ScreenWriter::Invalidate() {
  shownValid_ = false;
  row_ = column_ = -1;
  attr_ = -1;
  visible_ = -1;
  shape_ = -1;
}

std::string ScreenWriter::ResetSequence() const {
  std::string s = "\x1b[0m";
  if (caps_.cursorStyle == CursorStyle::Decscusr) s += "\x1b[0 q";
  if (caps_.cursorStyle == CursorStyle::Linux) s += "\x1b[?0c";
  return s;
}

void ScreenWriter::Render(const ScreenBuffer& frame, int cursorColumn, int cursorRow, uint8_t cursorShape,
                          std::string& out) {
  for (int r = 0; r < ScreenRows; ++r) {
    for (int c = 0; c < ScreenColumns; ++c) {
      const auto i = static_cast<size_t>(r * ScreenColumns + c);
      if (shownValid_ && frame[i] == shown_[i]) continue;
      if (visible_ != 0) {
        // A cursor jumping across the screen while cells are drawn would flicker.
        out += caps_.hideCursor;
        visible_ = 0;
        if (caps_.cursorStyle == CursorStyle::Linux) shape_ = -1;
      }
      MoveTo(frame, r, c, out);
      SetAttribute(frame[i].attr, out);
      PutGlyph(frame[i].ch, out);
      shown_[i] = frame[i];
      if (++column_ >= ScreenColumns) row_ = column_ = -1;  // a pending wrap: position unknown
    }
  }
  shownValid_ = true;

  if (cursorShape == 0) {
    if (visible_ != 0) {
      out += caps_.hideCursor;
      visible_ = 0;
      if (caps_.cursorStyle == CursorStyle::Linux) shape_ = -1;
    }
    return;
  }
  const int row = cursorRow < 0 ? 0 : cursorRow >= ScreenRows ? ScreenRows - 1 : cursorRow;
  const int column = cursorColumn < 0 ? 0 : cursorColumn >= ScreenColumns ? ScreenColumns - 1 : cursorColumn;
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
      bytes += GlyphBytes(cell.ch);
    }
    const size_t jump = gap == 1 ? 3 : 3 + std::to_string(gap).size();
    if (redraw && bytes <= jump) {
      for (int c = column_; c < column; ++c) PutGlyph(frame[static_cast<size_t>(row * ScreenColumns + c)].ch, out);
    } else if (gap == 1) {
      out += "\x1b[C";
    } else {
      out += "\x1b[";
      AppendNumber(out, gap);
      out += 'C';
    }
  } else if (column == 0 && row_ >= 0 && row == row_ + 1) {
    out += "\r\n";  // never on the terminal's last row: the surface ends above it
  } else if (column == 0 && row == row_) {
    out += '\r';
  } else {
    out += "\x1b[";
    if (row > 0 || column > 0) AppendNumber(out, row + 1);
    if (column > 0) {
      out += ';';
      AppendNumber(out, column + 1);
    }
    out += 'H';
  }
  row_ = row;
  column_ = column;
}

void ScreenWriter::SetAttribute(uint8_t attr, std::string& out) {
  if (attr_ == attr) return;
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  const bool blink = (attr & 0x80) != 0;
  const bool known = attr_ >= 0;
  const int oldFg = attr_ & 0x0F, oldBg = (attr_ >> 4) & 0x07;
  const bool oldBlink = (attr_ & 0x80) != 0;
  std::string params;
  if (!known) params = "0";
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

void ScreenWriter::PutGlyph(uint8_t ch, std::string& out) {
  char32_t g = Cp437Glyph(ch);
  // Whatever a message holds, it never reaches the terminal as a control.
  if (g < 0x20 || (g >= 0x7F && g < 0xA0)) g = ' ';
  AppendUtf8(out, g);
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
