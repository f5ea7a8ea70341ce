// What a run on a tagline file itself (kestro --edit) keeps beside the list: the file's
// bytes as read, where it is, and whether the list still says what the file does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lines/line_list.h"
#include "lines/tagline_file.h"
#include "platform/dos_files.h"

namespace kestro {

struct EditSession {
  TaglineFile file;
  std::string path;  // as the user gave it
  // The file read: a save replaces only this one, and only while it holds what was read.
  FileIdentity identity;
  uint64_t savedChanges = 0;  // the list's change count when it last matched the file
  // What this run last wrote there; until it writes, what it read (file.bytes()).
  std::optional<std::string> written;
  // The lines "Only long" keeps out of the list, in list order, until it is switched off.
  std::vector<LineNode*> hidden;

  bool Unsaved(const LineList& list) const { return list.changes() != savedChanges; }
};

}  // namespace kestro
