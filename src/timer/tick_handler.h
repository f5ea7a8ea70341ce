// The timer tick: clock, idle count, marquee, alerts with their beep, saver pacing.
#pragma once

#include <cstdint>
#include <string_view>

#include "timer/tick_block.h"

namespace kestro {

class Machine;


enum AlertKind : uint8_t {
  AlertNothingToUndo = 1, AlertOperationAborted = 2, AlertUndoEliminated = 3,
  AlertNotFound = 4, AlertWrappedToTop = 5, AlertWrappedToBottom = 6,
  AlertLettersLost = 7,  // a line saved with "?" for letters its set lacks
  AlertFileInUse = 8,  // held while a save waits for another run's lock
  AlertWillBeCut = 9,  // a saved line is longer than GoldED+ keeps
  AlertFileSaved = 10,  // kestro --edit wrote its file
  AlertCopied = 11,     // kestro --edit copied lines to another tagline file
  AlertNoSuchLetter = 12,  // a letter typed that the line's set lacks
};

// What the handler works on. The two options are read live: the options dialog may
// change them while the handler is installed.
struct TickLink {
  Machine& machine;
  TickBlock& tick;
  const bool& sound;
  const uint16_t& screenSaverTicks;  // 0: never
};

void TickHandler(const TickLink& link);
void InstallTickHandler(const TickLink& link);
void RestoreTickHandler(Machine& m, TickBlock& tick);
void ReadClock(Machine& m, uint8_t& hours, uint8_t& minutes, uint8_t& seconds);
void SetSpeaker(Machine& m, bool on);
void ShowAlert(const TickLink& link, uint8_t kind, uint8_t ticks);
// An alert that stays, without its beep, until EndHeldAlert.
void HoldAlert(const TickLink& link, uint8_t kind);
// The same with a text of its own, centred between the two bullets (at most 35 cells).
void HoldAlertText(const TickLink& link, std::string_view text);
void EndHeldAlert(const TickLink& link);
// The status line's moving parts drawn again as they stand (the clock, the marquee
// window, a running alert), over a status line drawn anew.
void DrawStatusParts(Machine& m, TickBlock& t);

}  // namespace kestro
