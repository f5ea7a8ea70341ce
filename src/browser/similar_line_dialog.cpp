#include "browser/similar_line_dialog.h"

#include <algorithm>
#include <string>

#include "browser/run.h"
#include "browser/keyboard.h"
#include "browser/screen_layers.h"
#include "screen/frame.h"
#include "screen/key_hints.h"
#include "screen/layout.h"
#include "platform/text_walk.h"
#include "screen/primitives.h"
#include "platform/keys.h"

namespace kestro {

namespace {

constexpr int NarrowestText = 56;
// A box of W + 4 columns must fit the 80-column screen: a longer text is shown cut.
constexpr int WidestText = ScreenColumns - 4;
constexpr int PcTopRow = 8;  // its top row at 25 rows
constexpr int StretchWidth = 18;

constexpr uint8_t BoxAttr = 0x1F;
constexpr uint8_t LabelAttr = 0x1B;
constexpr uint8_t TextAttr = 0x1A;
constexpr uint8_t ChoiceAttr = 0x71;

constexpr std::string_view Choices = "   Keep the 1st       Keep the 2nd        Keep both     ";
static_assert(Choices.size() == NarrowestText);

std::string Line(int count) { return RepeatChar(count, glyph::Horizontal); }

std::string Padded(std::string_view text, int width) {
  std::string s(text.substr(0, static_cast<size_t>(width)));
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

constexpr KeyHint Keys[] = {{"\x1B\x1A", "Choose"}, {"Enter", "Keep"}, {"Esc", "Cancel"}};

struct Box {
  int left;   // screen column of the box's first column
  int inner;  // L: blanks in front of the choices
  int top;    // screen row of its first row
  // Screen column of box column c and row of box row r, counted from 1 as the box's
  // lines are.
  int Column(int c) const { return left + c - 1; }
  int Row(int r) const { return top + r - 1; }
};

void PaintChoice(Machine& m, const Box& box, int k, uint8_t attribute) {
  const int from = box.Column(box.inner + 3 + 19 * (k - 1));
  SetAttributes(m, box.Row(6), from, from + StretchWidth - 1, attribute);
}

}  // namespace

SimilarChoice SimilarLineDialog(Run& run, std::string_view fileLine, std::string_view selectedLine) {
  Machine& m = run.machine;
  // Each line in its own set: the file's line may be in another than the message's.
  const Charset fileSet = run.settings.SetOf(fileLine);
  const Charset selectedSet = run.settings.SetOf(selectedLine);
  const int w = std::min(WidestText, std::max({NarrowestText, static_cast<int>(CellCount(fileLine, fileSet)),
                                               static_cast<int>(CellCount(selectedLine, selectedSet))}));
  const int l = (w - NarrowestText) / 2;
  const int r = w - NarrowestText - l;
  Box box{(Layout::WindowRight - w) / 2 - 1, l, PcTopRow};

  ScreenBuffer saved;
  int k = 1;

  const std::string v(1, static_cast<char>(glyph::Vertical));
  const std::string tl(1, static_cast<char>(glyph::TopLeft)), tr(1, static_cast<char>(glyph::TopRight));
  const std::string lt(1, static_cast<char>(glyph::LeftTee)), rt(1, static_cast<char>(glyph::RightTee));
  const std::string h(1, static_cast<char>(glyph::Horizontal));
  // The two lines are written in their own sets over blanks that hold their place.
  const std::string rows[7] = {
      " " + tl + h + " Selected line: " + Line(w - 17) + tr + " ",
      " " + v + Padded("", w) + v + " ",
      " " + lt + h + " Is similar to the one in the file: " + Line(w - 37) + rt + " ",
      " " + v + Padded("", w) + v + " ",
      " " + FrameRow(glyph::LeftTee, glyph::Horizontal, glyph::RightTee, w) + " ",
      " " + v + std::string(static_cast<size_t>(l), ' ') + std::string(Choices) +
          std::string(static_cast<size_t>(r), ' ') + v + " ",
      " " + FrameRow(glyph::BottomLeft, glyph::Horizontal, glyph::BottomRight, w) + " ",
  };
  const auto draw = [&] {
    box.top = LayoutOf(m).Centred(PcTopRow);
    SaveScreenBody(m, saved);
    for (int i = 0; i < 7; ++i) PutText(m, box.Row(i + 1), box.left, rows[i], BoxAttr);
    PutSetText(m, box.Row(2), box.Column(3), selectedLine, selectedSet, BoxAttr, w);
    PutSetText(m, box.Row(4), box.Column(3), fileLine, fileSet, BoxAttr, w);
    PutFrameKeys(m, box.Row(7), box.Column(4), Keys, BoxAttr, TextAttr);

    SetAttributes(m, box.Row(1), box.Column(4), box.Column(18), LabelAttr);
    SetAttributes(m, box.Row(3), box.Column(4), box.Column(38), LabelAttr);
    SetAttributes(m, box.Row(2), box.Column(3), box.Column(w + 2), TextAttr);
    SetAttributes(m, box.Row(4), box.Column(3), box.Column(w + 2), TextAttr);
    PaintChoice(m, box, k, ChoiceAttr);
  };
  WaitRetrace(m);
  draw();
  const ScreenLayers::Layer layer = run.layers.Push(m, draw);

  SimilarChoice result = SimilarChoice::Cancelled;
  for (;;) {
    const uint8_t key = ReadKey(run);
    if (key == KeyEnter) {
      result = static_cast<SimilarChoice>(k);
      break;
    }
    if (key == KeyEsc) break;
    if (key != 0) continue;
    const uint8_t code = ReadKey(run);
    const int next = code == scan::Left && k > 1 ? k - 1 : code == scan::Right && k < 3 ? k + 1 : k;
    if (next == k) continue;
    WaitRetrace(m);
    PaintChoice(m, box, k, BoxAttr);
    k = next;
    PaintChoice(m, box, k, ChoiceAttr);
  }

  WaitRetrace(m);
  RestoreScreenBody(m, saved);
  return result;
}

}  // namespace kestro
