// A run over a whole echo area: every message of the base scanned into the run's list,
// each in its own set and converted to the tagline file's.
#pragma once

#include <string>

namespace kestro {

struct Run;
class MessageBase;

// The tagline file's set, unless /CS: named one: UTF-8 when its lines are, else CP437.
// With /NEW, also the keys of its lines. Called before the reading box.
void PrepareArea(Run& run);
// Reads the base under a box that counts the messages; Esc or Ctrl-C ends the reading
// and keeps what was read. `path` names the area in a fatal read error.
void ScanArea(Run& run, MessageBase& base, const std::string& path);

}  // namespace kestro
