#include "browser/screen_saver.h"

#include <algorithm>
#include <random>
#include <string>

#include "browser/run.h"
#include "browser/keyboard.h"
#include "browser/screen_layers.h"
#include "platform/version.h"
#include "screen/frame.h"
#include "screen/primitives.h"

namespace kestro {

namespace {
constexpr int SaverMoveTicks = 70;
constexpr int BoxWidth = 17;
constexpr int BoxHeight = 3;
constexpr uint8_t BoxAttr = 0x1B;
constexpr uint8_t TitleAttr = 0x1F;
const Cell Blank{' ', 0x00};

void BlankBox(Machine& m, int x, int y) {
  for (int j = 0; j < BoxHeight; ++j)
    for (int i = 0; i < BoxWidth; ++i) PutCell(m, y + j, x + i, Blank);
}
}  // namespace

void ScreenSaver(Run& run) {
  Machine& m = run.machine;
  TickBlock& t = run.tick;
  std::mt19937 random(static_cast<std::mt19937::result_type>(m.RandomSeed()));
  std::uniform_int_distribution<int> column(0, ScreenColumns - BoxWidth);
  t.idleTicks = 0;
  // Without the tick handler nothing would answer the hand-shake below or pace the box;
  // an idle count left at its limit after the handler was removed must not hang a key read.
  if (!t.installed) return;

  const std::string title = " " + std::string(ProgramTitle) + " ";
  const int inner = static_cast<int>(title.size());
  const std::string box[BoxHeight] = {
      " " + FrameRow(glyph::TopLeft, glyph::Horizontal, glyph::TopRight, inner) + " ",
      " " + FrameRow(glyph::Vertical, ' ', glyph::Vertical, 0).insert(1, title) + " ",
      " " + FrameRow(glyph::BottomLeft, glyph::Horizontal, glyph::BottomRight, inner) + " ",
  };

  t.saverTickSeen = false;
  t.saverActive = true;
  while (!t.saverTickSeen) m.WaitForTick();
  t.saverTickSeen = false;

  ScreenBuffer saved = m.Video();
  WaitRetrace(m);
  FillScreen(m, Blank.attr, ' ');

  int x = -1, y = -1;
  const auto drawBox = [&] {
    for (int j = 0; j < BoxHeight; ++j)
      for (int i = 0; i < BoxWidth; ++i)
        PutCell(m, y + j, x + i, static_cast<uint8_t>(box[j][static_cast<size_t>(i)]), BoxAttr);
    SetAttributes(m, y + 1, x + 2, x + 14, TitleAttr);
  };
  // Laid out again under it, the screen is kept anew and the box stays in the picture.
  const ScreenLayers::Layer layer = run.layers.Push(m, [&] {
    saved = m.Video();
    FillScreen(m, Blank.attr, ' ');
    y = std::min(y, m.PictureRows() - BoxHeight);
    if (x >= 0) drawBox();
  });
  for (;;) {
    t.saverTicks = 0;
    WaitRetrace(m);
    if (x >= 0) BlankBox(m, x, y);
    x = column(random);
    y = std::uniform_int_distribution<int>(0, m.PictureRows() - BoxHeight)(random);
    drawBox();
    m.Present();
    bool key = false;
    while (t.saverTicks < SaverMoveTicks && !(key = m.KeyQueued())) {
      m.Wait();
      if (FollowPicture(run)) m.Present();
    }
    if (key) break;
  }

  // saverActive is still set, so this read cannot start the saver again.
  if (ReadKey(run) == 0) ReadKey(run);
  t.saverActive = false;
  WaitRetrace(m);
  // A picture of another height since: the screen is drawn for it instead.
  RestoreScreen(m, saved);
}

}  // namespace kestro
