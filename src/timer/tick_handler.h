// The timer tick: clock, idle count, marquee, alerts with their beep, saver pacing.
#pragma once

#include <cstdint>

namespace kestro {

struct Run;
class Machine;

constexpr uint16_t SoundDivisor = 795;  // 1193182 / 795: about 1501 Hz

enum AlertKind : uint8_t { AlertNothingToUndo = 1, AlertOperationAborted = 2, AlertUndoEliminated = 3 };

void TickHandler(Run& run);
void InstallTickHandler(Run& run);
void RestoreTickHandler(Run& run);
void ReadClock(Machine& m, uint8_t& hours, uint8_t& minutes, uint8_t& seconds);
void SetSpeaker(Run& run, bool on);
void ShowAlert(Run& run, uint8_t kind, uint8_t ticks);

}  // namespace kestro
