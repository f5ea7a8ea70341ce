// What a run over a whole echo area knows beyond its list: how much of the area was read,
// what was left out, and in how many messages each line was seen.
#pragma once

#include <cstdint>
#include <string>

#include "lines/seen_counts.h"

namespace kestro {

struct Run;

struct AreaFacts {
  bool on = false;       // the run reads an echo area, not one message
  bool onlyNew = false;  // /NEW: lines the tagline file holds are left out
  uint32_t total = 0;    // messages the area's index holds
  uint32_t read = 0;
  uint32_t skipped = 0;  // spoiled by damage
  uint32_t leftOut = 0;  // lines the tagline file already held
  bool stopped = false;  // Esc ended the reading before the area's end
  // No set was named: each message without a CHRS kludge is guessed on its own, and the
  // lines go into the tagline file's set, guessed from the file.
  bool guessedSets = false;
  SeenCounts seen;
};

// The title row's note: "1234 messages read, 56 lines left out, 2 skipped".
std::string AreaNote(const AreaFacts& area);
// Draws the note at the right of the title row.
void ShowAreaNote(Run& run);
// The status line's middle tells in how many messages the line under the bar was seen.
void ShowSeenCount(Run& run);

}  // namespace kestro
