#include "timer/tick_handler.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "screen/layout.h"
#include "screen/primitives.h"

namespace kestro {

namespace {

constexpr int AlertFirstColumn = 23;
constexpr int AlertWidth = 39;
constexpr uint8_t StatusAttr = 0x1B;
constexpr uint8_t AlertAttr = 0x1C;
// After the end of the text the band goes on from here, and a position that has run
// past the end starts again here: both inside the leading blanks of the marquee text.
constexpr uint16_t BandContinueIndex = 18;
constexpr uint16_t RestartIndex = 20;

// The messages, 39 cells each; FEh is the CP437 square bullet.
constexpr std::string_view NothingToUndo = " \xFE        Nothing to Undo !!!        \xFE ";
constexpr std::string_view OperationAborted = " \xFE         Operation Aborted         \xFE ";
constexpr std::string_view UndoEliminated = " \xFE      Stack \"Undo\" Eliminated      \xFE ";
constexpr std::string_view NotFound = " \xFE        Text not found !!!         \xFE ";
constexpr std::string_view WrappedToTop = " \xFE  Search wrapped to the first line \xFE ";
constexpr std::string_view WrappedToBottom = " \xFE  Search wrapped to the last line  \xFE ";
constexpr std::string_view LettersLost = " \xFE  Letters the set lacks saved as ? \xFE ";
constexpr std::string_view FileInUse = " \xFE File in use: waiting (Esc quits)  \xFE ";
constexpr std::string_view WillBeCut = " \xFE  Saved, but GoldED+ will cut it   \xFE ";
constexpr std::string_view FileSaved = " \xFE            File saved             \xFE ";
constexpr std::string_view Copied = " \xFE           Lines copied            \xFE ";
constexpr std::string_view NoSuchLetter = " \xFE  The line's set lacks that letter \xFE ";
constexpr std::string_view NoMessage = "                                       ";
static_assert(NothingToUndo.size() == AlertWidth && OperationAborted.size() == AlertWidth &&
              UndoEliminated.size() == AlertWidth && NoMessage.size() == AlertWidth && NotFound.size() == AlertWidth &&
              WrappedToTop.size() == AlertWidth && WrappedToBottom.size() == AlertWidth &&
              LettersLost.size() == AlertWidth && FileInUse.size() == AlertWidth && WillBeCut.size() == AlertWidth &&
              FileSaved.size() == AlertWidth && Copied.size() == AlertWidth &&
              NoSuchLetter.size() == AlertWidth);

std::string_view AlertMessage(uint8_t kind) {
  switch (kind) {
    case AlertNothingToUndo: return NothingToUndo;
    case AlertOperationAborted: return OperationAborted;
    case AlertUndoEliminated: return UndoEliminated;
    case AlertNotFound: return NotFound;
    case AlertWrappedToTop: return WrappedToTop;
    case AlertWrappedToBottom: return WrappedToBottom;
    case AlertLettersLost: return LettersLost;
    case AlertFileInUse: return FileInUse;
    case AlertWillBeCut: return WillBeCut;
    case AlertFileSaved: return FileSaved;
    case AlertCopied: return Copied;
    case AlertNoSuchLetter: return NoSuchLetter;
    default: return NoMessage;
  }
}

int StatusRow(const Machine& m) { return LayoutOf(m).StatusRow(); }

void PutTwoDigits(Machine& m, int column, uint8_t value) {
  PutChar(m, StatusRow(m), column, static_cast<uint8_t>('0' + value / 10 % 10));
  PutChar(m, StatusRow(m), column + 1, static_cast<uint8_t>('0' + value % 10));
}

void PutClock(Machine& m) {
  uint8_t hours = 0, minutes = 0, seconds = 0;
  ReadClock(m, hours, minutes, seconds);
  PutTwoDigits(m, 71, hours);
  PutTwoDigits(m, 74, minutes);
  PutTwoDigits(m, 77, seconds);
}

// The marquee window shows the first characters of the endless band text[pos..length),
// text[18..length), text[18..length), ...
void PutMarquee(Machine& m, TickBlock& t) {
  const uint16_t length = std::min<uint16_t>(t.marqueeLength, MarqueeCapacity);
  if (t.marqueeStill) t.marqueePos = 0;
  if (t.marqueePos >= length) t.marqueePos = RestartIndex;

  const auto width = static_cast<size_t>(std::clamp(t.marqueeWidth, 0, ScreenColumns));
  std::array<uint8_t, ScreenColumns> band;
  size_t n = 0;
  for (uint16_t i = t.marqueePos; i < length && n < width; ++i) band[n++] = t.marqueeText[i];
  if (length > BandContinueIndex) {
    while (n < width)
      for (uint16_t i = BandContinueIndex; i < length && n < width; ++i) band[n++] = t.marqueeText[i];
  }
  // A text too short to reach the continuation leaves the rest of the window blank.
  while (n < width) band[n++] = ' ';

  const int row = StatusRow(m);
  for (size_t k = 0; k < width; ++k) PutChar(m, row, t.marqueeFirst + static_cast<int>(k), band[k]);
}

// One step of the marquee.
void MarqueeStep(Machine& m, TickBlock& t) {
  PutMarquee(m, t);
  ++t.marqueePos;
}

void SetAlertText(TickBlock& t, std::string_view message) {
  t.alertText.fill(' ');
  std::copy_n(message.begin(), std::min(message.size(), t.alertText.size()), t.alertText.begin());
}

// `cover`: the cells under it are the status line's own, to be given back at its end
// (not those of an alert that was still running).
void PutAlert(Machine& m, TickBlock& t, bool cover) {
  const int row = StatusRow(m);
  if (cover)
    for (int k = 0; k < AlertWidth; ++k) t.underAlert[static_cast<size_t>(k)] = m.CellAt(row, AlertFirstColumn + k);
  PutText(m, row, AlertFirstColumn, std::string_view(reinterpret_cast<const char*>(t.alertText.data()), AlertWidth),
          AlertAttr);
}

// Blank again, but for the key hints it covered in front of the marquee.
void ClearAlert(Machine& m, const TickBlock& t) {
  const int row = StatusRow(m);
  for (int c = AlertFirstColumn; c < AlertFirstColumn + AlertWidth; ++c) PutCell(m, row, c, ' ', StatusAttr);
  for (int c = AlertFirstColumn + 1; c < t.marqueeFirst - 1; ++c)
    PutCell(m, row, c, t.underAlert[static_cast<size_t>(c - AlertFirstColumn)]);
}

// The alert's share of one tick; also run directly by ShowAlert when no handler is hooked.
void AlertTick(const TickLink& link) {
  TickBlock& t = link.tick;
  t.alertTickSeen = true;
  ++t.alertTicks;
  // The "Sounds" option decides whether the alert beeps; the rest of it runs either way.
  if (t.alertTicks == 1 && link.sound) SetSpeaker(link.machine, true);
  if (t.alertTicks == 2) SetSpeaker(link.machine, false);
  if (t.alertTicks == t.alertLength) {
    t.alertActive = false;
    ClearAlert(link.machine, t);
  }
}

}  // namespace

void TickHandler(const TickLink& link) {
  Machine& m = link.machine;
  TickBlock& t = link.tick;

  PutClock(m);

  const uint16_t delay = link.screenSaverTicks;
  ++t.idleTicks;
  if (delay != 0 && t.idleTicks > delay) t.idleTicks = delay;

  if (!t.alertActive && !t.saverActive && !t.statusHeld && ++t.marqueePhase == 2) {
    t.marqueePhase = 0;
    MarqueeStep(m, t);
  }

  if (t.alertActive && !t.alertHeld && !t.saverActive) AlertTick(link);

  if (!t.alertActive && t.saverActive) {
    t.saverTickSeen = true;
    ++t.saverTicks;
  }
}

void DrawStatusParts(Machine& m, TickBlock& t) {
  PutClock(m);
  if (t.alertActive && !t.saverActive) {
    PutAlert(m, t, true);
  } else if (t.marqueePos > 0) {
    // The window as the last step left it.
    --t.marqueePos;
    MarqueeStep(m, t);
  }
}

void InstallTickHandler(const TickLink& link) {
  link.machine.SetTickHandler([link] { TickHandler(link); });
  link.tick.installed = true;
}

void RestoreTickHandler(Machine& m, TickBlock& tick) {
  if (!tick.installed) return;
  m.SetTickHandler({});
  tick.installed = false;
}

void ReadClock(Machine& m, uint8_t& hours, uint8_t& minutes, uint8_t& seconds) {
  const TimeOfDay now = m.LocalTime();
  hours = static_cast<uint8_t>(now.hours);
  minutes = static_cast<uint8_t>(now.minutes);
  seconds = static_cast<uint8_t>(now.seconds);
}

// The terminal bell stands in for the speaker: it rings once when switched on, and a
// bell stops by itself, so switching off has nothing left to do.
void SetSpeaker(Machine& m, bool on) {
  if (on) m.Bell();
}

void ShowAlert(const TickLink& link, uint8_t kind, uint8_t ticks) {
  Machine& m = link.machine;
  TickBlock& t = link.tick;
  const bool cover = !t.alertActive;
  t.alertTicks = 0;
  t.alertLength = ticks;
  t.alertHeld = false;
  SetAlertText(t, AlertMessage(kind));

  t.alertTickSeen = false;
  t.alertActive = true;
  // The handler advances an alert only while the saver is off; without it (or with the
  // saver on, which the main flow never allows here) the first tick is run here so
  // that the wait cannot hang.
  if (t.installed && !t.saverActive) {
    while (!t.alertTickSeen) m.WaitForTick();
  } else {
    AlertTick(link);
  }
  t.alertTickSeen = false;

  WaitRetrace(m);
  PutAlert(m, t, cover);
  t.marqueePos = 0;
  t.marqueePhase = 0;
}

void HoldAlert(const TickLink& link, uint8_t kind) {
  TickBlock& t = link.tick;
  const bool cover = !t.alertActive;
  t.alertActive = true;
  t.alertHeld = true;
  SetAlertText(t, AlertMessage(kind));
  WaitRetrace(link.machine);
  PutAlert(link.machine, t, cover);
}

void HoldAlertText(const TickLink& link, std::string_view text) {
  constexpr size_t Inside = AlertWidth - 4;
  text = text.substr(0, Inside);
  const size_t left = (Inside - text.size()) / 2;
  std::string message = " \xFE";
  message.append(left, ' ');
  message.append(text);
  message.append(Inside - text.size() - left, ' ');
  message += "\xFE ";
  TickBlock& t = link.tick;
  const bool cover = !t.alertActive;
  t.alertActive = true;
  t.alertHeld = true;
  SetAlertText(t, message);
  WaitRetrace(link.machine);
  PutAlert(link.machine, t, cover);
}

void EndHeldAlert(const TickLink& link) {
  TickBlock& t = link.tick;
  if (!t.alertHeld) return;
  t.alertHeld = false;
  t.alertActive = false;
  ClearAlert(link.machine, t);
  t.marqueePos = 0;
  t.marqueePhase = 0;
}

}  // namespace kestro
