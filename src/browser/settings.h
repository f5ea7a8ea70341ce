// The run options, one record for the whole run.
#pragma once

#include <cstdint>

#include "lines/scanning.h"

namespace kestro {

constexpr uint16_t DefaultScreenSaverTicks = 1091;

// The scan's own rules are the first part of it, so the scan reads them directly.
struct Settings : ScanRules {
  bool dedupeDisk = false;
  bool sound = false;  // the "Sounds" option
  bool deleteSource = false;
  uint16_t screenSaverTicks = DefaultScreenSaverTicks;  // 0: never
  // A tagline file's list shows only the lines GoldED+ would cut.
  bool onlyLong = false;
  // Over an echo area: the lists ordered by how many messages each line was seen in.
  bool sortSeen = false;
};

}  // namespace kestro
