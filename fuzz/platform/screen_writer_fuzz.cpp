// The screen writer against a small terminal model: a series of fuzzed frames (cells,
// cursor, shape) rendered under fuzzed capabilities and fed to a model of the VT
// sequences the writer uses. After every frame the model shows exactly that frame.
#include <array>
#include <cstdint>
#include <string>

#include "platform/cp437.h"
#include "platform/screen_writer.h"
#include "support/fuzz_support.h"

using namespace kestro;

namespace {

// Two long-lived sides are compared: the entry function edits one frame step by step and has the
// writer render it, while the terminal model parses the resulting bytes into cells, cursor and
// attributes of its own. Both keep their state for the whole input, so an update that relies on a
// wrong idea of what is on screen fails in that step's comparison or a later one. Every rendered
// string must reach the model, in order.
constexpr int Rows = ScreenRows, Columns = ScreenColumns;
// ANSI numbers colours with red in the lowest bit, DOS with blue there, so the outer bits swap:
// ANSI 1 (red) is DOS 4, ANSI 3 is DOS 6.
constexpr int DosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct ModelCell {
  char32_t ch = U' ';
  // A wanted colour is never negative, so a cell still at its default fails the comparison until
  // it is painted with explicit colours.
  int fg = -1, bg = -1;  // DOS colours; -1 the terminal's default
  bool blink = false;
};

// What a VT terminal does with the writer's bytes; anything it does not know aborts.
class Terminal {
 public:
  explicit Terminal(ColorDepth depth) : depth_(depth) {}

  // Nothing half-read is kept between calls: each string must end on a whole sequence and a whole
  // UTF-8 character.
  void Feed(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == 0x1B) {
        i = Escape(s, i + 1);
      } else if (c == '\r') {
        column_ = 0, wrap_ = false, ++i;
      } else if (c == '\n') {
        LineFeed(), ++i;
      } else {
        KESTRO_FUZZ_CHECK(c >= 0x20 && c != 0x7F);
        char32_t g = c;
        size_t n = 1;
        if (c >= 0x80) {
          n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
          KESTRO_FUZZ_CHECK(i + n <= s.size());
          // The lead byte's mask leaves its payload, then each further byte adds six bits: E2 96
          // 88 gives 2, 0x96, then 0x2588.
          g = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
          for (size_t k = 1; k < n; ++k) g = (g << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        Put(g);
        i += n;
      }
    }
  }

  const ModelCell& At(int r, int c) const { return cells_[static_cast<size_t>(r * Columns + c)]; }
  int row_ = 0, column_ = 0;
  bool visible_ = true;

 private:
  void Put(char32_t g) {
    // The wrap is delayed: a glyph in the last column leaves the cursor there, and only the next
    // glyph moves on. Otherwise filling the bottom right cell would scroll the screen.
    if (wrap_) {
      column_ = 0;
      wrap_ = false;
      LineFeed();
    }
    ModelCell& cell = cells_[static_cast<size_t>(row_ * Columns + column_)];
    cell.ch = g;
    // Bold is resolved when the glyph is placed, so its order relative to the colour code does not
    // matter: ANSI 31 with bold is 4 + 8 = 12.
    cell.fg = bold_ && fg_ >= 0 && fg_ < 8 ? fg_ + 8 : fg_;
    cell.bg = bg_;
    cell.blink = blink_;
    if (column_ == Columns - 1) wrap_ = true; else ++column_;
  }
  void LineFeed() {
    wrap_ = false;
    // Only the region's bottom row scrolls; a cursor below the region moves down and stops at the
    // last row. The column is kept.
    if (row_ == bottom_) Scroll(top_, bottom_, true);
    else if (row_ < Rows - 1) ++row_;
  }
  void Scroll(int top, int bottom, bool up) {
    if (up) {
      // Rows are copied in the order that reads each one before it is overwritten. The vacated row
      // gets default colours, so it has to be repainted.
      for (int r = top; r < bottom; ++r) CopyRow(r + 1, r);
      ClearRow(bottom);
    } else {
      for (int r = bottom; r > top; --r) CopyRow(r - 1, r);
      ClearRow(top);
    }
  }
  void CopyRow(int from, int to) {
    for (int c = 0; c < Columns; ++c) cells_[static_cast<size_t>(to * Columns + c)] = At(from, c);
  }
  void ClearRow(int r) {
    for (int c = 0; c < Columns; ++c) cells_[static_cast<size_t>(r * Columns + c)] = ModelCell{};
  }
  // Takes the index after the ESC byte and returns the index after the sequence.
  size_t Escape(const std::string& s, size_t i) {
    KESTRO_FUZZ_CHECK(i < s.size());
    if (s[i] == 'M') {  // reverse index
      wrap_ = false;
      if (row_ == top_) Scroll(top_, bottom_, false);
      else if (row_ > 0) --row_;
      return i + 1;
    }
    KESTRO_FUZZ_CHECK(s[i] == '[');
    ++i;
    bool private_ = false;
    if (i < s.size() && s[i] == '?') private_ = true, ++i;
    std::array<int, 16> p{};
    int n = 0;
    bool any = false;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
      if (s[i] == ';') {
        // Keeps the parameter index at 15 or below, inside the array.
        KESTRO_FUZZ_CHECK(n < 15);
        ++n;
      } else {
        p[static_cast<size_t>(n)] = p[static_cast<size_t>(n)] * 10 + (s[i] - '0');
        any = true;
      }
      ++i;
    }
    // Tells absent parameters from zeros: "[m" counts 0, "[5m" counts 1 and "[;5H" counts 2, the
    // first being 0.
    const int count = any || n > 0 ? n + 1 : 0;
    KESTRO_FUZZ_CHECK(i < s.size());
    const char final = s[i];
    if (final == ' ') {  // cursor shape
      KESTRO_FUZZ_CHECK(i + 1 < s.size() && s[i + 1] == 'q');
      return i + 2;
    }
    if (private_) {
      if (final == 'h' || final == 'l') {
        KESTRO_FUZZ_CHECK(p[0] == 25);
        visible_ = final == 'h';
      } else {
        KESTRO_FUZZ_CHECK(final == 'c');
      }
      return i + 1;
    }
    switch (final) {
      case 'H':
        // Positions are 1-based, and a missing or zero one means 1, so a bare "[H" is the top left
        // corner.
        row_ = std::min(std::max(p[0], 1), Rows) - 1;
        column_ = std::min(std::max(count > 1 ? p[1] : 1, 1), Columns) - 1;
        wrap_ = false;
        break;
      case 'C':
        column_ = std::min(column_ + std::max(p[0], 1), Columns - 1);
        wrap_ = false;
        break;
      case 'r':
        top_ = count > 0 ? std::max(p[0], 1) - 1 : 0;
        bottom_ = count > 1 ? std::min(p[1], Rows) - 1 : Rows - 1;
        KESTRO_FUZZ_CHECK(top_ < bottom_);
        // Setting the region also homes the cursor, so it must be positioned again afterwards.
        row_ = column_ = 0;
        wrap_ = false;
        break;
      case 'm': Sgr(p, count); break;
      default: KESTRO_FUZZ_CHECK(false);
    }
    return i + 1;
  }
  void Sgr(const std::array<int, 16>& p, int count) {
    // An empty list acts as a single 0, a full reset.
    if (count == 0) count = 1;
    for (int k = 0; k < count; ++k) {
      const int v = p[static_cast<size_t>(k)];
      if (v == 0) fg_ = bg_ = -1, bold_ = blink_ = false;
      else if (v == 1) bold_ = true;
      else if (v == 22) bold_ = false;
      else if (v == 5) blink_ = true;
      else if (v == 25) blink_ = false;
      else if (v >= 30 && v <= 37) fg_ = DosOfAnsi[v - 30];
      else if (v >= 90 && v <= 97) fg_ = DosOfAnsi[v - 90] + 8;
      else if (v >= 40 && v <= 47) bg_ = DosOfAnsi[v - 40];
      else if ((v == 38 || v == 48) && k + 4 < count && p[static_cast<size_t>(k + 1)] == 2) {
        // A direct colour takes five parameters (38;2;r;g;b) and must match one of the 16 palette
        // entries exactly; the skip of four plus the loop's own step passes them all.
        const uint32_t rgb = static_cast<uint32_t>(p[static_cast<size_t>(k + 2)] << 16 |
                                                   p[static_cast<size_t>(k + 3)] << 8 | p[static_cast<size_t>(k + 4)]);
        int found = -1;
        for (int c = 0; c < 16; ++c)
          if (CgaRgb(c) == rgb) found = c;
        KESTRO_FUZZ_CHECK(found >= 0);
        if (v == 38) fg_ = found; else bg_ = found;
        k += 4;
      } else {
        KESTRO_FUZZ_CHECK(false);
      }
    }
    // With eight colours, bright foregrounds may come only from bold, which is held apart from the
    // colour number.
    KESTRO_FUZZ_CHECK(depth_ != ColorDepth::Eight || fg_ < 8);
  }

  ColorDepth depth_;
  std::array<ModelCell, Rows * Columns> cells_{};
  int fg_ = -1, bg_ = -1;
  bool bold_ = false, blink_ = false, wrap_ = false;
  int top_ = 0, bottom_ = Rows - 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TerminalCaps caps;
  // The settings share one byte: 12 gives depth 0, scroll region on and cursor style 1.
  caps.depth = static_cast<ColorDepth>(data[0] % 3);
  caps.scrollRegion = data[0] & 4;
  caps.cursorStyle = static_cast<CursorStyle>((data[0] >> 3) % 3);
  ScreenWriter writer(caps);
  Terminal term(caps.depth);
  ScreenBuffer frame{};
  size_t i = 1;
  int steps = 0;
  // Each step: an operation byte and its operands, applied to the frame, then a render.
  while (i + 4 <= size && ++steps <= 128) {
    const uint8_t op = data[i], a = data[i + 1], b = data[i + 2], c = data[i + 3];
    i += 4;
    const int row = a % Rows, column = b % Columns;
    switch (op % 6) {
      case 0: frame[static_cast<size_t>(row * Columns + column)] = Cell{c, static_cast<uint8_t>(op)}; break;
      case 1:  // a row filled
        for (int k = 0; k < Columns; ++k) frame[static_cast<size_t>(row * Columns + k)] = Cell{c, b};
        break;
      case 2:  // a band moved up or down by one row, as the browser scrolls
      case 3: {
        // When both ends fall on the same row, nothing moves. Otherwise the row at the trailing
        // edge keeps its cells and appears twice.
        const int top = std::min(row, (a + c) % Rows), bottom = std::max(row, (a + c) % Rows);
        if (op % 6 == 2) {
          for (int r = top; r < bottom; ++r)
            for (int k = 0; k < Columns; ++k) frame[static_cast<size_t>(r * Columns + k)] = frame[static_cast<size_t>((r + 1) * Columns + k)];
        } else {
          for (int r = bottom; r > top; --r)
            for (int k = 0; k < Columns; ++k) frame[static_cast<size_t>(r * Columns + k)] = frame[static_cast<size_t>((r - 1) * Columns + k)];
        }
        break;
      }
      // The frame stays unchanged here, yet the render and comparison below still run.
      case 4: writer.Invalidate(); break;
      default: break;
    }
    const uint8_t shape = c % 4;
    std::string out;
    writer.Render(frame, column, row, shape, out);
    term.Feed(out);
    KESTRO_FUZZ_CHECK(writer.Shows(frame, column, row, shape));
    for (int r = 0; r < Rows; ++r) {
      for (int k = 0; k < Columns; ++k) {
        const Cell& want = frame[static_cast<size_t>(r * Columns + k)];
        const ModelCell& got = term.At(r, k);
        char32_t g = CellGlyph(want);
        // Control code points, which the model refuses below 0x20 and at 0x7F, are expected as
        // spaces.
        if (g < 0x20 || (g >= 0x7F && g < 0xA0)) g = U' ';
        KESTRO_FUZZ_CHECK(got.ch == g);
        // The attribute splits into foreground, background and blink: 0x9E is 14 on 1, blinking.
        KESTRO_FUZZ_CHECK(got.fg == (want.attr & 0x0F));
        KESTRO_FUZZ_CHECK(got.bg == ((want.attr >> 4) & 7));
        KESTRO_FUZZ_CHECK(got.blink == ((want.attr & 0x80) != 0));
      }
    }
    KESTRO_FUZZ_CHECK(term.visible_ == (shape != 0));
    // The position matters only while the cursor is visible.
    if (shape != 0) KESTRO_FUZZ_CHECK(term.row_ == row && term.column_ == column);
  }
  return 0;
}
