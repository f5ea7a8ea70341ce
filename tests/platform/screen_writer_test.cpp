/*
 * Replays what ScreenWriter sends in a small terminal and compares the cells shown there with the
 * frame that was to be drawn. Render takes a frame, the cursor's column and row and its shape; the
 * bytes go through MiniTerminal::Feed, and ExpectShows checks the cells against Expected. Writer
 * and terminal both carry their state from one frame to the next, so each output must be fed, in
 * order, before the next one is judged. Other tests compare the exact bytes or their number, since
 * a correct picture alone would not show that too much was sent.
 */
#include "platform/screen_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace kestro::test {
namespace {

// What the writer's output shows, worked out by a small terminal that knows only the
// sequences the writer may send and fails the test on anything else.
class MiniTerminal {
 public:
  // One cell as it appears on the terminal. A colour of -1 means none was ever set, which no
  // expected cell has in the three colour depths, so a cell the writer failed to paint is noticed.
  struct Shown {
    char32_t glyph = ' ';
    // The extra bit keeps the two kinds of value apart: without it the RGB colour 00001Eh would
    // equal 30, the SGR number for black.
    int fg = -1, bg = -1;  // SGR colour: 30..37, 90..97 / 40..47, or 0x1000000 | rgb
    bool bold = false, blink = false;
  };

  // Works through the bytes and changes the cells, cursor and colours, which stay for the next
  // call. A sequence has to be whole within one call, as Escape looks for its last byte in the
  // same string.
  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = Escape(bytes, i);
      } else if (b == '\r') {
        column = 0;
        wrapPending = false;
        ++i;
      } else if (b == '\n') {
        // Only on the last row of a set region does a line feed scroll; elsewhere it moves the
        // cursor down. On the screen's last row without a region it would move everything, which
        // the writer must not cause.
        if (row == bottom && regionSet) {
          ScrollUp();
        } else {
          ASSERT_LT(row, ScreenRows - 1) << "a line feed would scroll the whole screen";
          ++row;
        }
        wrapPending = false;
        ++i;
      } else {
        ASSERT_GE(b, 0x20) << "control byte " << int(b) << " at " << i;
        ASSERT_NE(b, 0x7F) << "DEL at " << i;
        char32_t ch = 0;
        // The first byte of a UTF-8 character tells its length; its low bits and six bits from
        // each later byte make up the character. E2 96 91 gives 2, then 96h, then 2591h, the light
        // shade.
        size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        ch = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < len; ++k) ch = (ch << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        // Has to be checked after decoding, since the bytes of such a character are all above 7Fh.
        // A terminal may take U+009B, for one, as the start of a control sequence.
        ASSERT_FALSE(ch >= 0x80 && ch < 0xA0) << "C1 control at " << i;
        Print(ch);
        i += len;
      }
    }
  }

  const Shown& At(int r, int c) const { return cells[static_cast<size_t>(r * ScreenColumns + c)]; }

  // What a line that scrolls in shows: it depends on the terminal, so it must be drawn.
  static constexpr char32_t Unknown = 0xFFFD;

  std::array<Shown, ScreenCells> cells{};
  // Counted from 0, while the sequences count rows and columns from 1.
  int row = 0, column = 0;
  int top = 0, bottom = ScreenRows - 1;  // the scroll region
  bool regionSet = false;                // margins set: scrolling never moves the whole screen
  int scrolls = 0;
  // Set once the last column has been written: the cursor stays there, and a real terminal would
  // put the next character on the following line. A move clears it.
  bool wrapPending = false;
  bool cursorVisible = true;
  // -1 until a style arrives. The DECSCUSR number is kept as it is; the Linux console's gets 100
  // added, so "?2c" gives 102 and the two cannot be confused.
  int cursorStyle = -1;

 private:
  void Print(char32_t ch) {
    // The writer may fill column 79 but has to move the cursor before it prints again.
    ASSERT_FALSE(wrapPending) << "text past the last column";
    ASSERT_LT(row, ScreenRows);
    ASSERT_LT(column, ScreenColumns);
    Shown& s = cells[static_cast<size_t>(row * ScreenColumns + column)];
    // Copies the colours, bold and blink in force; the glyph in current is only a default and is
    // replaced at once.
    s = current;
    s.glyph = ch;
    if (column == ScreenColumns - 1) wrapPending = true; else ++column;
  }

  void Blank(int r) {
    for (int c = 0; c < ScreenColumns; ++c) {
      Shown& s = cells[static_cast<size_t>(r * ScreenColumns + c)];
      // The row that comes in takes the colours in force, and its glyph marks it as not drawn yet.
      s = current;
      s.glyph = Unknown;
    }
  }
  void ScrollUp() {
    EXPECT_FALSE(cursorVisible) << "scrolls with the cursor shown";
    // Goes downwards so that each row is copied before it is overwritten. Rows outside top..bottom
    // stay where they are.
    for (int r = top; r < bottom; ++r)
      std::copy_n(cells.begin() + (r + 1) * ScreenColumns, ScreenColumns, cells.begin() + r * ScreenColumns);
    Blank(bottom);
    ++scrolls;
  }
  void ScrollDown() {
    EXPECT_FALSE(cursorVisible) << "scrolls with the cursor shown";
    // Goes upwards from the bottom; the other way round the top row would be copied over the whole
    // band.
    for (int r = bottom; r > top; --r)
      std::copy_n(cells.begin() + (r - 1) * ScreenColumns, ScreenColumns, cells.begin() + r * ScreenColumns);
    Blank(top);
    ++scrolls;
  }

  // Takes the position of the ESC and returns the position after the sequence. Because it returns
  // a value it can use only the EXPECT checks: a failed ASSERT leaves with a plain return, which
  // needs a void function.
  size_t Escape(const std::string& bytes, size_t i) {
    EXPECT_LT(i + 1, bytes.size());
    if (bytes[i + 1] == 'M') {  // reverse index
      // The mirror of the line feed: on the region's first row it scrolls down, elsewhere the
      // cursor goes up one row.
      if (row == top && regionSet) {
        ScrollDown();
      } else {
        EXPECT_GT(row, 0) << "a reverse index would scroll the whole screen";
        --row;
      }
      wrapPending = false;
      return i + 2;
    }
    EXPECT_EQ(bytes[i + 1], '[') << "only CSI sequences and ESC M expected";
    // The first byte from 40h to 7Eh ends a CSI sequence. "ESC [ 11;41H" gives the body "11;41"
    // and the final byte H.
    size_t j = i + 2;
    while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
    EXPECT_LT(j, bytes.size()) << "unfinished sequence";
    const std::string body = bytes.substr(i + 2, j - i - 2);
    const char final = bytes[j];
    std::vector<int> p;
    std::string num;
    // The added semicolon closes the last number. An omitted number becomes -1, so an empty body
    // still gives one parameter, and marks such as ? or a blank are passed over: "?2" gives 2.
    for (char c : body + ";") {
      if (c == ';') {
        p.push_back(num.empty() ? -1 : std::stoi(num));
        num.clear();
      } else if (c >= '0' && c <= '9') {
        num += c;
      }
    }
    // Supplies the default for an omitted parameter: "13H" names row 13 and falls back to column
    // 1.
    auto at = [&](size_t k, int fallback) { return k < p.size() && p[k] >= 0 ? p[k] : fallback; };
    if (body == "?25" && final == 'l') {
      cursorVisible = false;
    } else if (body == "?25" && final == 'h') {
      cursorVisible = true;
    } else if (final == 'q' && !body.empty() && body.back() == ' ') {
      cursorStyle = at(0, 0);
    } else if (final == 'c' && !body.empty() && body[0] == '?') {
      cursorStyle = 100 + at(0, 0);
    } else if (final == 'H') {
      row = at(0, 1) - 1;
      column = at(1, 1) - 1;
      wrapPending = false;
    } else if (final == 'C') {
      // The writer may step right only within the row and never from a pending wrap, so the result
      // does not depend on how a terminal treats its right edge.
      EXPECT_FALSE(wrapPending);
      column += at(0, 1);
      EXPECT_LT(column, ScreenColumns);
    } else if (final == 'm') {
      Sgr(p);
    } else if (final == 'r' && (body.empty() || body[0] != '?')) {
      // "5;21r" sets top to 4 and bottom to 20. Without parameters the region is the whole screen
      // again, and regionSet is what tells that apart from margins that happen to span it.
      const int t = at(0, 1) - 1, b = at(1, ScreenRows) - 1;
      EXPECT_LT(t, b) << "a region of one row";
      EXPECT_LT(b, ScreenRows);
      top = t;
      bottom = b;
      regionSet = !body.empty();
      // Setting or resetting the margins sends the cursor to the top left corner, so the writer
      // has to place it again afterwards.
      row = column = 0;
      wrapPending = false;
    } else if (final == 'S' || final == 'T') {
      EXPECT_TRUE(regionSet) << "the whole screen would scroll";
      for (int k = 0; k < at(0, 1); ++k) final == 'S' ? ScrollUp() : ScrollDown();
    } else {
      ADD_FAILURE() << "unexpected sequence ESC [" << body << final;
    }
    return j + 1;
  }

  void Sgr(const std::vector<int>& p) {
    for (size_t k = 0; k < p.size(); ++k) {
      // An empty parameter counts as 0, the reset.
      const int v = p[k] < 0 ? 0 : p[k];
      if (v == 0) current = Shown{};
      else if (v == 1) current.bold = true;
      else if (v == 22) current.bold = false;
      else if (v == 5) current.blink = true;
      else if (v == 25) current.blink = false;
      else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) current.fg = v;
      else if (v >= 40 && v <= 47) current.bg = v;
      else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
        // Packs the three colour parts behind 38;2 or 48;2: 0;0;170 becomes 10000AAh.
        const int rgb = 0x1000000 | (p[k + 2] << 16) | (p[k + 3] << 8) | p[k + 4];
        (v == 38 ? current.fg : current.bg) = rgb;
        // Skips the parts already used, which would otherwise be read as attributes: a 0 among
        // them would reset everything.
        k += 4;
      } else {
        ADD_FAILURE() << "unexpected SGR parameter " << v;
      }
    }
  }

  // Colours, bold and blink for the text to come. They last from one Feed to the next, which lets
  // the writer leave out parameters that have not changed.
  Shown current;
};

// Indexed by the PC colour, where bit 0 is blue and bit 2 red; SGR has them the other way round.
// So colour 1 becomes 34 and colour 4 becomes 31.
constexpr std::array<int, 16> AnsiFg16 = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
constexpr std::array<int, 8> AnsiBg = {40, 44, 42, 46, 41, 45, 43, 47};
constexpr std::array<int, 16> Cga = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Works out how a cell should look, without using the writer. In the attribute, bits 0 to 3 are
// the text colour, 4 to 6 the background and 7 the blink: 9Bh is colour 11 on 1, blinking.
MiniTerminal::Shown Expected(const Cell& cell, ColorDepth depth) {
  MiniTerminal::Shown s;
  s.glyph = cell.ch == 0 ? U' ' : CellGlyph(cell);
  const int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
  s.blink = (cell.attr & 0x80) != 0;
  switch (depth) {
    case ColorDepth::TrueColor:
      s.fg = 0x1000000 | Cga[static_cast<size_t>(fg)];
      s.bg = 0x1000000 | Cga[static_cast<size_t>(bg)];
      break;
    case ColorDepth::Sixteen:
      s.fg = AnsiFg16[static_cast<size_t>(fg)];
      s.bg = AnsiBg[static_cast<size_t>(bg)];
      break;
    case ColorDepth::Eight:
      s.fg = AnsiFg16[static_cast<size_t>(fg & 7)];
      s.bg = AnsiBg[static_cast<size_t>(bg)];
      // With eight colours the bright half is the basic colour in bold: 15 becomes 37 and bold.
      s.bold = fg >= 8;
      break;
    case ColorDepth::Mono:  // no colours to compare: ScreenWriterMono looks at its own
      break;
  }
  return s;
}

// Compares whole cells, so a blank in the wrong colour fails too. After five bad cells the rest
// are passed over, to keep the report readable.
void ExpectShows(const MiniTerminal& t, const ScreenBuffer& frame, ColorDepth depth, const std::string& what) {
  EXPECT_FALSE(t.regionSet) << what << ": scroll region left set";
  int bad = 0;
  for (int r = 0; r < ScreenRows; ++r) {
    for (int c = 0; c < ScreenColumns && bad < 5; ++c) {
      const MiniTerminal::Shown want = Expected(frame[static_cast<size_t>(r * ScreenColumns + c)], depth);
      const MiniTerminal::Shown& got = t.At(r, c);
      if (got.glyph != want.glyph || got.fg != want.fg || got.bg != want.bg || got.bold != want.bold ||
          got.blink != want.blink) {
        ADD_FAILURE() << what << ": cell " << r << "," << c << " shows U+" << std::hex << int(got.glyph) << " fg "
                      << got.fg << " bg " << got.bg << ", wants U+" << int(want.glyph) << " fg " << want.fg
                      << " bg " << want.bg;
        ++bad;
      }
    }
  }
}

// A new writer knows nothing of what the terminal shows, so its first Render paints the whole
// screen.
ScreenWriter Writer(ColorDepth depth) {
  TerminalCaps caps;
  caps.depth = depth;
  return ScreenWriter(caps);
}

// Mono is left out because Expected has no colours to give for it.
const std::array<ColorDepth, 3> Depths = {ColorDepth::Eight, ColorDepth::Sixteen, ColorDepth::TrueColor};

TEST(ScreenWriter, EveryCharacterAndAttributeShowsRightAndNeverAsAControl) {
  for (ColorDepth depth : Depths) {
    ScreenWriter w = Writer(depth);
    // Terminal and writer are kept for all the frames of a depth, so every frame after the first
    // is also a test of drawing over the one before.
    MiniTerminal t;
    ScreenBuffer frame{};
    // All 65536 pairs of character and attribute, 2000 cells at a time.
    for (int base = 0; base < 65536; base += ScreenCells) {
      for (int i = 0; i < ScreenCells; ++i) {
        // 65536 is no multiple of 2000: the 33rd frame starts at 64000 and its last cells begin
        // again at pair 0.
        const int v = (base + i) % 65536;
        frame[static_cast<size_t>(i)] = Cell{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
      }
      std::string out;
      w.Render(frame, 0, 0, 0, out);
      for (unsigned char b : out)
        ASSERT_TRUE(b >= 0x20 ? b != 0x7F : b == 0x1B || b == '\r' || b == '\n') << "byte " << int(b);
      t.Feed(out);
      ExpectShows(t, frame, depth, "pairs from " + std::to_string(base));
    }
  }
}

Cell* RowOf(ScreenBuffer& frame, int row) { return frame.data() + row * ScreenColumns; }

// Moves rows top..bottom of frame by one row (up or down) and fills the row that
// comes in with random cells, or leaves it as it was (the terminal blanks it).
void ShiftBand(ScreenBuffer& frame, int top, int bottom, bool up, std::mt19937& rng) {
  if (up) {
    for (int r = top; r < bottom; ++r) std::copy_n(RowOf(frame, r + 1), ScreenColumns, RowOf(frame, r));
  } else {
    for (int r = bottom; r > top; --r) std::copy_n(RowOf(frame, r - 1), ScreenColumns, RowOf(frame, r));
  }
  // Left alone, the incoming row equals its neighbour, as the old edge row is now there twice.
  if (rng() % 3 == 0) return;
  Cell* incoming = RowOf(frame, up ? bottom : top);
  const auto attr = static_cast<uint8_t>(rng());
  for (int c = 0; c < ScreenColumns; ++c) incoming[c] = Cell{static_cast<uint8_t>(rng()), attr};
}

TEST(ScreenWriter, RandomChangesKeepTheTerminalInStep) {
  // A fixed seed, so that a failing round comes back the same in the next run.
  std::mt19937 rng(1234);
  for (const bool scrollRegion : {true, false}) {
    for (ColorDepth depth : Depths) {
      TerminalCaps caps;
      caps.depth = depth;
      caps.scrollRegion = scrollRegion;
      ScreenWriter w(caps);
      MiniTerminal t;
      ScreenBuffer frame{};
      for (int round = 0; round < 300; ++round) {
        // Kinds 0 to 3 change single cells, 4 moves a band up and 5 moves one down.
        const int kind = static_cast<int>(rng() % 6);
        if (kind >= 4) {
          // A band moved by a row, now and then with a few cells changed in it as well.
          const int top = static_cast<int>(rng() % (ScreenRows - 1));
          // At least one row below top and at most the last row, so a band has two rows or more.
          const int bottom = top + 1 + static_cast<int>(rng() % static_cast<unsigned>(ScreenRows - 1 - top));
          ShiftBand(frame, top, bottom, kind == 4, rng);
          for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
            const int r = top + static_cast<int>(rng() % static_cast<unsigned>(bottom - top + 1));
            RowOf(frame, r)[rng() % ScreenColumns] = Cell{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
          }
        } else {
          const int count = kind == 0 ? 1 : kind == 1 ? 5 : kind == 2 ? 80 : 2000;
          const int start = static_cast<int>(rng() % ScreenCells);
          const uint8_t attr = static_cast<uint8_t>(rng());
          for (int k = 0; k < count; ++k) {
            // Kind 1 changes every third cell, leaving gaps of two that the writer may redraw or
            // jump. The remainder carries a run past the last cell on to the first.
            Cell& c = frame[static_cast<size_t>((start + k * (kind == 1 ? 3 : 1)) % ScreenCells)];
            c.ch = static_cast<uint8_t>(rng());
            // Changing the attribute in about a third of the cells breaks the run into pieces of
            // different colour.
            if (rng() % 3 == 0) c.attr = attr;
          }
        }
        const int cc = static_cast<int>(rng() % ScreenColumns), cr = static_cast<int>(rng() % ScreenRows);
        const auto shape = static_cast<uint8_t>(rng() % 4);
        std::string out;
        w.Render(frame, cc, cr, shape, out);
        t.Feed(out);
        ExpectShows(t, frame, depth, "round " + std::to_string(round));
        EXPECT_EQ(t.cursorVisible, shape != 0);
        // Where a hidden cursor is left does not matter, so its place and style are checked only
        // when it is shown.
        if (shape != 0) {
          EXPECT_EQ(t.row, cr);
          EXPECT_EQ(t.column, cc);
          EXPECT_EQ(t.cursorStyle, shape == 1 ? 3 : 1);
        }
        // Once terminal and writer disagree, later rounds would mostly repeat the same failure.
        if (HasFailure()) return;
      }
      // A right picture could also come from plain redrawing; the count proves that scrolling was
      // used, and that it was not where the terminal lacks it.
      if (scrollRegion) EXPECT_GT(t.scrolls, 20); else EXPECT_EQ(t.scrolls, 0);
    }
  }
}

// A list screen: title, frame rows 3 and 22 around the window rows 4..21 with the
// lines from first on, the bar on barRow, a status line.
ScreenBuffer ListScreen(int first, int barRow) {
  ScreenBuffer frame{};
  auto put = [&frame](int row, int column, const std::string& text, uint8_t attr) {
    // Text that reaches past the last column is cut there and does not run into the next row.
    for (size_t k = 0; k < text.size() && column + static_cast<int>(k) < ScreenColumns; ++k)
      RowOf(frame, row)[column + static_cast<int>(k)] = Cell{static_cast<uint8_t>(text[k]), attr};
  };
  put(0, 0, std::string(80, ' '), 0x0E);
  put(0, 0, "Lines of a message", 0x0E);
  for (int c = 0; c < ScreenColumns; ++c) {
    RowOf(frame, 1)[c] = Cell{0xCD, 0x09};
    RowOf(frame, 3)[c] = Cell{0xC4, 0x0C};
    RowOf(frame, 22)[c] = Cell{0xC4, 0x0C};
  }
  if (first > 0) put(3, 71, " More ", 0x0F);
  static const char* const Words[] = {"modem", "sysop", "echo", "node", "point", "zone", "tosser", "baud"};
  for (int r = 4; r <= 21; ++r) {
    // Row 4 shows line first. With first one higher, each line stands one row further up, which is
    // the move the writer should recognise.
    const int line = first + r - 4;
    const uint8_t attr = r == barRow ? 0x1F : 0x07;
    RowOf(frame, r)[0] = Cell{0xB3, 0x0C};
    RowOf(frame, r)[79] = Cell{0xB3, 0x0C};
    std::string text = " ... line " + std::to_string(line);
    // Words and length depend on the line number alone, so a line looks the same in whichever row
    // it stands.
    for (int w = 0; w < 2 + line % 7; ++w) text += std::string(" ") + Words[(line * 3 + w) % 8];
    // Filled up to columns 1 to 78, so the bar's colour covers the row between the two frame
    // characters.
    text.resize(78, ' ');
    put(r, 1, text, attr);
  }
  put(24, 0, std::string(80, ' '), 0x30);
  put(24, 1, "F1 Help  F2 Options", 0x30);
  put(24, 71, "12:00:02", 0x30);
  return frame;
}

TEST(ScreenWriter, ScrollsTheWindowBandWhereItMovedByARow) {
  struct Case {
    const char* what;
    int first0, bar0, first1, bar1;
    // Scrolls expected where the terminal has regions. A page on moves by 18 lines, the full
    // height of the window, so no line is left to keep.
    int scrolls;
  };
  const Case cases[] = {
      {"Down at the window's end", 10, 21, 11, 21, 1},
      {"Up at the window's top", 11, 4, 10, 4, 1},
      {"Down from the first line", 0, 21, 1, 21, 1},
      {"a page on", 10, 21, 28, 21, 0},
      {"the bar alone moves", 10, 12, 10, 13, 0},
  };
  for (const bool scrollRegion : {true, false}) {
    for (ColorDepth depth : Depths) {
      for (const Case& k : cases) {
        const std::string what = std::string(k.what) + (scrollRegion ? "" : " (no scroll region)");
        TerminalCaps caps;
        caps.depth = depth;
        caps.scrollRegion = scrollRegion;
        ScreenWriter w(caps);
        MiniTerminal t;
        const ScreenBuffer before = ListScreen(k.first0, k.bar0);
        std::string first;
        w.Render(before, 18, k.bar0, 2, first);  // a visible cursor: hidden while it scrolls
        t.Feed(first);
        const ScreenBuffer after = ListScreen(k.first1, k.bar1);
        std::string out;
        w.Render(after, 18, k.bar1, 2, out);
        t.Feed(out);
        ExpectShows(t, after, depth, what);
        // Without a region the same picture must come about with no scroll at all.
        EXPECT_EQ(t.scrolls, scrollRegion ? k.scrolls : 0) << what;
        EXPECT_TRUE(t.cursorVisible) << what;
        EXPECT_EQ(t.row, k.bar1) << what;
        EXPECT_EQ(t.column, 18) << what;
        if (HasFailure()) return;
      }
    }
  }
}

TEST(ScreenWriter, DownAtTheWindowsEndCostsAFractionOfARepaint) {
  for (ColorDepth depth : Depths) {
    ScreenWriter w = Writer(depth);
    std::string out;
    w.Render(ListScreen(10, 21), 0, 0, 0, out);
    // Only the bytes of the second frame are to be counted.
    out.clear();
    w.Render(ListScreen(11, 21), 0, 0, 0, out);
    ScreenWriter full = Writer(depth);
    std::string repaint;
    full.Render(ListScreen(11, 21), 0, 0, 0, repaint);
    // The new line and the two bar rows, the "More" mark and the scroll itself.
    EXPECT_LT(out.size() * 6, repaint.size()) << out.size() << " bytes against " << repaint.size();
    EXPECT_NE(out.find("\x1b[5;21r\x1b[21H\n\x1b[r"), std::string::npos);
  }
}

TEST(ScreenWriter, SendsOnlyWhatChanged) {
  ScreenWriter w = Writer(ColorDepth::Sixteen);
  ScreenBuffer frame{};
  std::string full;
  w.Render(frame, 0, 0, 0, full);
  // Each of the 2000 cells takes at least one byte.
  EXPECT_GE(full.size(), 2000u);
  EXPECT_LT(full.size(), 2200u);  // one short move per row, one colour

  std::string none;
  w.Render(frame, 0, 0, 0, none);
  EXPECT_EQ(none, "");

  for (int c = 0; c < ScreenColumns; ++c) frame[static_cast<size_t>(12 * ScreenColumns + c)].ch = static_cast<uint8_t>('a' + c % 26);
  std::string row;
  w.Render(frame, 0, 0, 0, row);
  // The move leaves out column 1, which is the default, and no colour is sent because the row
  // keeps the one in force.
  EXPECT_EQ(row, "\x1b[13H" + std::string((
                                             "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzab")));

  frame[10 * ScreenColumns + 40] = Cell{'X', 0x07};
  std::string one;
  w.Render(frame, 0, 0, 0, one);
  // Attribute 07h is already in force from the frame's default cells, so the move and the letter
  // are enough.
  EXPECT_EQ(one, "\x1b[11;41HX");

  // Only the colour parameter that changes, and no move where the cursor already is.
  frame[10 * ScreenColumns + 41] = Cell{'Y', 0x0C};
  frame[10 * ScreenColumns + 42] = Cell{'Z', 0x1C};
  frame[10 * ScreenColumns + 43] = Cell{'W', 0x9C};
  std::string attrs;
  w.Render(frame, 0, 0, 0, attrs);
  // After the X the cursor stands at column 41. 07h to 0Ch changes only the text colour, 0Ch to
  // 1Ch only the background, 1Ch to 9Ch only the blink.
  EXPECT_EQ(attrs, "\x1b[91mY\x1b[44mZ\x1b[5mW");

  std::string jumps;
  frame[10 * ScreenColumns + 41].ch = 'y';
  frame[10 * ScreenColumns + 41].attr = 0x0C;
  frame[10 * ScreenColumns + 43].ch = 'w';
  frame[10 * ScreenColumns + 70].ch = 'v';
  w.Render(frame, 0, 0, 0, jumps);
  // The unchanged Z has other colours, so it is jumped with a step right. After the w the cursor
  // is at column 44, and 26 steps lead to column 70.
  EXPECT_EQ(jumps, "\x1b[11;42H\x1b[40;25my\x1b[C\x1b[44;5mw\x1b[26C\x1b[37;40;25mv");

  // A short gap in the same colours is redrawn rather than jumped.
  frame[5 * ScreenColumns + 10].ch = 'a';
  frame[5 * ScreenColumns + 13].ch = 'b';
  std::string gap;
  w.Render(frame, 0, 0, 0, gap);
  // Two blanks cost two bytes, while a jump over them would cost four.
  EXPECT_EQ(gap, "\x1b[6;11Ha  b");
}

TEST(ScreenWriter, ColourParametersInEachDepth) {
  struct Want {
    ColorDepth depth;
    uint8_t attr;
    const char* sgr;
  };
  const Want wants[] = {
      {ColorDepth::Sixteen, 0x1F, "\x1b[0;97;44m"},
      {ColorDepth::Sixteen, 0x71, "\x1b[0;34;47m"},
      {ColorDepth::Sixteen, 0x4E, "\x1b[0;93;41m"},
      {ColorDepth::Sixteen, 0x9B, "\x1b[0;96;44;5m"},
      {ColorDepth::Eight, 0x1F, "\x1b[0;1;37;44m"},
      {ColorDepth::Eight, 0x06, "\x1b[0;33;40m"},
      {ColorDepth::Eight, 0x9B, "\x1b[0;1;36;44;5m"},
      {ColorDepth::TrueColor, 0x1F, "\x1b[0;38;2;255;255;255;48;2;0;0;170m"},
      {ColorDepth::TrueColor, 0x06, "\x1b[0;38;2;170;85;0;48;2;0;0;0m"},
  };
  for (const Want& want : wants) {
    ScreenWriter w = Writer(want.depth);
    ScreenBuffer frame{};
    // One attribute everywhere, so the first colour sequence belongs to it.
    frame.fill(Cell{' ', want.attr});
    std::string out;
    w.Render(frame, 0, 0, 0, out);
    // Neither hiding the cursor nor going home contains an m, so the cut falls at the end of the
    // first colour sequence. That one starts with 0 and names every colour, as nothing is known
    // yet of the terminal's state.
    EXPECT_EQ(out.substr(0, out.find('m') + 1), "\x1b[?25l\x1b[H" + std::string(want.sgr)) << int(want.attr);
  }
}

TEST(ScreenWriter, CursorShapes) {
  struct Want {
    CursorStyle style;
    uint8_t shape;
    const char* bytes;
  };
  // For DECSCUSR shape 1 is the underline and the others tested the block; the Linux console gets
  // a size of its own for each of 1 to 3. With no style the cursor is only placed and shown.
  const Want wants[] = {
      {CursorStyle::Decscusr, 1, "\x1b[3 q"}, {CursorStyle::Decscusr, 2, "\x1b[1 q"},
      {CursorStyle::Decscusr, 5, "\x1b[1 q"}, {CursorStyle::Linux, 1, "\x1b[?2c"},
      {CursorStyle::Linux, 2, "\x1b[?4c"},    {CursorStyle::Linux, 3, "\x1b[?6c"},
      {CursorStyle::None, 3, ""},
  };
  for (const Want& want : wants) {
    TerminalCaps caps;
    caps.cursorStyle = want.style;
    ScreenWriter w(caps);
    ScreenBuffer frame{};
    std::string first;
    // Takes the full paint and the hiding of the cursor out of the way, so that the next output
    // holds the cursor's bytes alone.
    w.Render(frame, 0, 0, 0, first);
    std::string out;
    w.Render(frame, 5, 3, want.shape, out);
    // Render takes the column before the row, so 5, 3 becomes row 4, column 6.
    EXPECT_EQ(out, "\x1b[4;6H\x1b[?25h" + std::string(want.bytes)) << int(want.shape);
    std::string again;
    w.Render(frame, 5, 3, want.shape, again);
    EXPECT_EQ(again, "");
    std::string hidden;
    w.Render(frame, 5, 3, 0, hidden);
    // Hiding needs neither a move nor a style.
    EXPECT_EQ(hidden, "\x1b[?25l");
  }
}

}  // namespace
}  // namespace kestro::test
