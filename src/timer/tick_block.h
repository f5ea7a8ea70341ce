// The flags and counters the tick handler shares with the main flow.
#pragma once

#include <array>
#include <cstdint>

#include "platform/cell.h"

namespace kestro {

constexpr int MarqueeCapacity = 242;

struct TickBlock {
  bool alertActive = false;
  bool alertTickSeen = false;
  uint8_t alertTicks = 0;
  uint8_t alertLength = 0;
  bool alertHeld = false;  // shown until the main flow ends it, not timed
  uint16_t idleTicks = 0;
  bool saverActive = false;
  bool saverTickSeen = false;
  uint8_t saverTicks = 0;
  bool statusHeld = false;  // the status row is taken (the find line): the marquee waits
  bool installed = false;  // the handler is hooked to the machine's tick
  std::array<uint8_t, MarqueeCapacity> marqueeText{};
  uint16_t marqueeLength = 0;
  uint16_t marqueePos = 0;  // the text's character at the window's left edge
  uint8_t marqueePhase = 0;
  // The window shows the text's start and stands still (a note rather than a band).
  bool marqueeStill = false;
  // Where the marquee scrolls on the status line (the hints before it decide).
  int marqueeFirst = 24;
  int marqueeWidth = 37;
  // The alert that runs, and the status cells it covers, given back when it ends.
  std::array<uint8_t, 39> alertText{};
  std::array<Cell, 39> underAlert{};
};

}  // namespace kestro
